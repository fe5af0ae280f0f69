/*
 * Reads TZif zone files into a TimeZone that gives the offset at a moment and the moment a local
 * time names. FromTzif checks the header with a bounds-checked Reader. For version 2 and later it
 * skips the 32-bit block and reads the 64-bit one. It takes the transitions, their type indices
 * and each type's offset. The footer's POSIX string becomes a YearlyRule for times after the
 * table. Named reads from the zone folder, and Local tries TZ, then /etc/localtime, then falls
 * back to UTC.
 */
#include "platform/zone/TimeZone.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "platform/system/FileIo.h"
#include "platform/zone/CivilTime.h"

namespace tovrin::zone {
namespace {

// Four magic bytes, a version byte and 15 reserved bytes (skipped as 20), then six 4-byte counts.
constexpr std::size_t kHeaderBytes = 44;
// Offsets beyond a day are no offset any zone has had.
constexpr int64_t kMaxOffset = 26 * 3600;
constexpr std::size_t kMaxNameBytes = 64;
constexpr std::string_view kLocalZoneFile = "/etc/localtime";

// Big-endian reads that fail, rather than read past the end.
class Reader {
public:
    explicit Reader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    // Written as a subtraction so that a huge count cannot overflow the sum; at_ never passes the
    // size.
    bool Has(std::size_t count) const { return count <= bytes_.size() - at_; }
    std::optional<int64_t> Signed(std::size_t width) {
        if (!Has(width)) return std::nullopt;
        uint64_t value = 0;
        for (std::size_t i = 0; i < width; ++i) value = value << 8 | bytes_[at_ + i];
        at_ += width;
        // 4-byte values are sign-extended through int32_t; 8-byte values are read as two's
        // complement.
        if (width == 4) return static_cast<int32_t>(static_cast<uint32_t>(value));
        return static_cast<int64_t>(value);
    }
    std::optional<uint8_t> Byte() {
        if (!Has(1)) return std::nullopt;
        return bytes_[at_++];
    }
    bool Skip(std::size_t count) {
        if (!Has(count)) return false;
        at_ += count;
        return true;
    }
    std::span<const uint8_t> Rest() const { return bytes_.subspan(at_); }

private:
    std::span<const uint8_t> bytes_;
    std::size_t at_ = 0;
};

struct Counts {
    std::size_t isUt = 0, isStd = 0, leap = 0, time = 0, type = 0, chars = 0;
    std::size_t Body(std::size_t timeWidth) const {
        // One data block: per transition a time and a 1-byte type index, 6 bytes per type, the
        // abbreviation characters, per leap second a time and a 4-byte count, then one byte per
        // indicator. Example: 2 transitions, 1 type and 4 characters at width 4 give 8 + 2 + 6 + 4
        // = 20.
        return time * timeWidth + time + type * 6 + chars + leap * (timeWidth + 4) + isStd + isUt;
    }
};

std::optional<Counts> Header(Reader& in, char& version) {
    if (!in.Has(kHeaderBytes)) return std::nullopt;
    const auto magic = in.Rest().first(5);
    if (magic[0] != 'T' || magic[1] != 'Z' || magic[2] != 'i' || magic[3] != 'f') return std::nullopt;
    version = static_cast<char>(magic[4]);
    in.Skip(20);
    Counts c;
    for (std::size_t* field : {&c.isUt, &c.isStd, &c.leap, &c.time, &c.type, &c.chars}) {
        const auto value = in.Signed(4);
        if (!value || *value < 0) return std::nullopt;
        *field = static_cast<std::size_t>(*value);
    }
    // At least one type is needed, since the initial offset is types.front(); each indicator count
    // is either zero or the type count.
    if (c.type == 0 || (c.isUt != 0 && c.isUt != c.type) || (c.isStd != 0 && c.isStd != c.type))
        return std::nullopt;
    return c;
}

Error NotZoneFile(const std::string& name) {
    return Error{"the zone file of " + name + " is damaged (not TZif)"};
}

// Allows only a relative path of letters, digits, '_', '-', '+' and '/'. It may not start or end
// with a slash, may not hold an empty segment, and no segment may start with '-' or '+'. As dots
// are refused, "." and ".." cannot occur.
bool NameIsPlausible(std::string_view name) {
    if (name.empty() || name.size() > kMaxNameBytes || name.front() == '/' || name.back() == '/')
        return false;
    char before = '/';
    for (char c : name) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           c == '_' || c == '-' || c == '+' || c == '/';
        if (!plain || (before == '/' && (c == '/' || c == '-' || c == '+'))) return false;
        before = c;
    }
    return true;
}

}  // namespace

TimeZone TimeZone::Utc() {
    return TimeZone{};
}

Result<TimeZone> TimeZone::FromTzif(std::span<const uint8_t> bytes, std::string name) {
    Reader in(bytes);
    char version = 0;
    auto counts = Header(in, version);
    // The 32-bit block must be complete before it is either skipped or read.
    if (!counts || !in.Has(counts->Body(4))) return NotZoneFile(name);
    std::size_t width = 4;
    if (version >= '2') {
        in.Skip(counts->Body(4));
        counts = Header(in, version);
        if (!counts || !in.Has(counts->Body(8))) return NotZoneFile(name);
        width = 8;
    }
    TimeZone zone;
    zone.name_ = std::move(name);
    std::vector<uint8_t> index;
    // The unchecked '*' rests on the Has(Body(width)) check above, which covers every read in
    // these loops.
    for (std::size_t i = 0; i < counts->time; ++i) zone.transitions_.push_back(*in.Signed(width));
    for (std::size_t i = 0; i < counts->time; ++i) index.push_back(*in.Byte());
    std::vector<int> types;
    for (std::size_t i = 0; i < counts->type; ++i) {
        const int64_t offset = *in.Signed(4);
        // Passes the isdst byte and the abbreviation index of each type.
        in.Skip(2);
        if (offset < -kMaxOffset || offset > kMaxOffset) return NotZoneFile(zone.name_);
        types.push_back(static_cast<int>(offset));
    }
    for (uint8_t i : index) {
        // A transition naming a type that does not exist makes the whole file refused.
        if (i >= types.size()) return NotZoneFile(zone.name_);
        zone.offsets_.push_back(types[i]);
    }
    if (!std::is_sorted(zone.transitions_.begin(), zone.transitions_.end())) return NotZoneFile(zone.name_);
    zone.initialOffset_ = types.front();
    // Passes the abbreviations, leap seconds and indicators, so that Rest is the footer.
    in.Skip(counts->chars + counts->leap * (width + 4) + counts->isStd + counts->isUt);
    const auto footer = in.Rest();
    // The footer is a POSIX TZ string between newlines; only the text up to the next newline is
    // parsed.
    if (width == 8 && footer.size() > 2 && footer.front() == '\n') {
        const std::string_view text(reinterpret_cast<const char*>(footer.data()) + 1, footer.size() - 1);
        zone.rule_ = ParseYearlyRule(text.substr(0, text.find('\n')));
    }
    return zone;
}

Result<TimeZone> TimeZone::Named(std::string_view name) {
    // Cut to kMaxNameBytes for messages; a name that passes the check is never longer, so the zone
    // keeps it whole.
    const std::string shown(name.substr(0, kMaxNameBytes));
    if (!NameIsPlausible(name))
        return Error{"\"" + shown + "\" is not a time zone: give one such as Asia/Shanghai or Europe/Berlin"};
    const std::filesystem::path path = std::filesystem::path(kZoneFolder) / std::string(name);
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return Error{"there is no time zone " + shown + " in " + std::string(kZoneFolder) +
                     " (a name such as Asia/Shanghai; package tzdata)"};
    auto bytes = ReadFileBytes(path, kMaxZoneFileBytes);
    if (!bytes) return Error{CannotReadText(path, bytes.error())};
    return FromTzif(*bytes, shown);
}

TimeZone TimeZone::Local() {
    if (const char* tz = std::getenv("TZ"); tz && *tz) {
        std::string_view name(tz);
        // ":Europe/Berlin" is read as Europe/Berlin; a TZ that names no readable zone falls
        // through to /etc/localtime.
        if (name.front() == ':') name.remove_prefix(1);
        if (auto zone = Named(name)) return std::move(*zone);
    }
    std::error_code error;
    std::string name = "localtime";
    const auto target = std::filesystem::read_symlink(kLocalZoneFile, error);
    if (!error) {
        const std::string text = target.string();
        // A link ending in zoneinfo/Europe/Berlin names the zone Europe/Berlin; otherwise the name
        // stays "localtime".
        if (const auto at = text.find("zoneinfo/"); at != std::string::npos) name = text.substr(at + 9);
    }
    auto bytes = ReadFileBytes(kLocalZoneFile, kMaxZoneFileBytes);
    if (!bytes) return Utc();
    auto zone = FromTzif(*bytes, name);
    return zone ? std::move(*zone) : Utc();
}

int TimeZone::OffsetAt(int64_t utcSeconds) const {
    // upper_bound finds the first transition after the moment, so a moment exactly at a transition
    // already has that transition's offset.
    const auto after = std::upper_bound(transitions_.begin(), transitions_.end(), utcSeconds);
    if (after == transitions_.begin())
        return transitions_.empty() && rule_ ? OffsetByRule(*rule_, utcSeconds) : initialOffset_;
    // After the last transition the footer rule, when there is one, takes over; without it the
    // last offset stays.
    if (after == transitions_.end() && rule_) return OffsetByRule(*rule_, utcSeconds);
    return offsets_[static_cast<std::size_t>(after - transitions_.begin() - 1)];
}

int64_t TimeZone::UtcOfLocal(int64_t localSeconds) const {
    // The offset a day earlier is the one in force before any change near
    // this time; if it does not read back, the offset after the change does.
    const int before = OffsetAt(localSeconds - kMaxOffset);
    // Example: the offset drops from +2h to +1h at 01:00 UTC, so 02:30 local occurs twice. before
    // is +2h, and 00:30 UTC reads back as +2h, so the earlier of the two readings is returned.
    if (OffsetAt(localSeconds - before) == before) return localSeconds - before;
    return localSeconds - OffsetAt(localSeconds - before);
}

}  // namespace tovrin::zone
