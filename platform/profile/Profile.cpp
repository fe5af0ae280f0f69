/*
 * Parses an INI text once into a sorted table of section, key and value spans, and answers lookups
 * by binary search. FromText splits lines, reads headers and key=value lines, and keeps only the
 * first section of each name. It then sorts entries by lower-cased names and drops later
 * duplicates, so Find can search the table without regard to case. Spans index into text_ and its
 * lower-cased copy lowered_, which line up byte for byte. The two integer parsers stand alone and
 * wrap on overflow.
 */
#include "platform/profile/Profile.h"

#include <algorithm>
#include <optional>
#include <unordered_set>

#include "platform/system/FileIo.h"
#include "platform/text/AsciiCase.h"
#include "platform/text/GbkText.h"
#include "platform/text/HexDigits.h"

namespace tovrin::profile {
namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// What the C library's isspace accepts, without depending on the locale.
bool IsLeadingSpace(char c) {
    return IsBlank(c) || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

std::string_view Unquote(std::string_view value) {
    // Strips one pair of matching quotes of either kind. A lone quote, or a mixed pair such as
    // "a', stays as it is, and the inside is not trimmed again.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

// Three-way comparison of a lower-cased stored name with a query of any case.
int CompareFolded(std::string_view stored, std::string_view query) {
    const std::size_t common = std::min(stored.size(), query.size());
    for (std::size_t i = 0; i < common; ++i) {
        const auto a = static_cast<unsigned char>(stored[i]);
        const auto b = static_cast<unsigned char>(text::AsciiLower(query[i]));
        if (a != b) return a < b ? -1 : 1;
    }
    if (stored.size() == query.size()) return 0;
    return stored.size() < query.size() ? -1 : 1;
}

// Splits at LF, CR LF or a lone CR.
class LineReader {
public:
    explicit LineReader(std::string_view text) : rest_(text) {}

    // Yields empty lines between breaks, but no empty line after a final break: "a\r\nb\rc\n"
    // gives a, b and c.
    bool Next(std::string_view& line) {
        if (rest_.empty()) return false;
        // A plain loop: find_first_of would call memchr once per byte.
        std::size_t end = 0;
        while (end < rest_.size() && rest_[end] != '\r' && rest_[end] != '\n') ++end;
        if (end == rest_.size()) {
            line = rest_;
            rest_ = {};
            return true;
        }
        line = rest_.substr(0, end);
        std::size_t skip = 1;
        if (rest_[end] == '\r' && end + 1 < rest_.size() && rest_[end + 1] == '\n') skip = 2;
        rest_.remove_prefix(end + skip);
        return true;
    }

private:
    std::string_view rest_;
};

}  // namespace

uint32_t ParseProfileInteger(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && IsLeadingSpace(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';

    uint32_t value = 0;
    // The 0x prefix needs two characters, so a lone "0" is read as decimal. "0x" with no hex
    // digits after it reads 0, and "0x1G" reads 1.
    if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        for (i += 2; i < text.size(); ++i) {
            const std::optional<uint8_t> digit = text::StrictHexDigit(text[i]);
            if (!digit) break;
            value = value * 16u + *digit;
        }
    } else {
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
            value = value * 10u + static_cast<uint32_t>(text[i] - '0');
    }
    // Negation and overflow wrap modulo 2^32: "-5" gives 4294967291.
    return negative ? 0u - value : value;
}

int32_t ParseDecimalInteger(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && IsLeadingSpace(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    uint32_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = value * 10u + static_cast<uint32_t>(text[i] - '0');
    // The unsigned result converts to int32_t modulo 2^32, so "-12" gives -12 and "4294967295"
    // gives -1.
    return static_cast<int32_t>(negative ? 0u - value : value);
}

Profile Profile::FromText(std::string_view text) {
    if (const std::size_t zero = text.find('\0'); zero != std::string_view::npos) text = text.substr(0, zero);
    // Values are GBK whatever file they come from; the converted text has no mark.
    if (text::StartsWithUtf8ByteOrderMark(text)) return FromText(text::FileTextToGbk(text));

    Profile profile;
    profile.text_ = std::string(text);
    profile.lowered_ = text::AsciiLowerCopy(text);
    const std::string_view lowered = profile.lowered_;
    // Offsets are measured from text, so they also hold in text_ and lowered_, which copy it.
    auto spanOf = [&](std::string_view part) {
        return Span{static_cast<std::size_t>(part.data() - text.data()), part.size()};
    };

    // Keys above the first header belong to a nameless section, which
    // therefore already exists when a "[]" header comes along.
    std::unordered_set<std::string_view> seenSections{std::string_view()};
    Span section;
    bool sectionCounts = true;  // false inside a repeated section, which lookups never reach

    LineReader lines(text);
    std::string_view raw;
    while (lines.Next(raw)) {
        std::string_view line = Trim(raw);
        if (line.empty() || line.front() == ';') continue;
        if (line.front() == '[') {
            const std::size_t close = line.rfind(']');
            // The last ']' closes the header, so "[a]b" names section a and the rest of the line
            // is ignored.
            if (close != 0 && close != std::string_view::npos) {
                section = spanOf(Trim(line.substr(1, close - 1)));
                // Section names compare lower-cased. A second [A] after [a] fails the insert, and
                // its keys are skipped until the next new header. A later "[]" hits the nameless
                // section that is already present.
                sectionCounts = seenSections.insert(lowered.substr(section.offset, section.length)).second;
                continue;
            }
            // Without a closing bracket it is an ordinary line.
        }
        if (!sectionCounts) continue;
        const std::size_t equals = line.find('=');
        // Lines without '=' are ignored, and a line "=v" gives an empty key.
        if (equals == std::string_view::npos) continue;
        profile.entries_.push_back(Entry{section, spanOf(Trim(line.substr(0, equals))),
                                         spanOf(Unquote(Trim(line.substr(equals + 1))))});
    }

    // Equal names stay in text order, so that unique keeps the first occurrence.
    auto byNameThenPlace = [&](const Entry& a, const Entry& b) {
        if (int c = profile.Lowered(a.section).compare(profile.Lowered(b.section)); c != 0) return c < 0;
        if (int c = profile.Lowered(a.key).compare(profile.Lowered(b.key)); c != 0) return c < 0;
        return a.key.offset < b.key.offset;
    };
    auto sameName = [&](const Entry& a, const Entry& b) {
        return profile.Lowered(a.section) == profile.Lowered(b.section) &&
               profile.Lowered(a.key) == profile.Lowered(b.key);
    };
    // std::string_view::compare orders bytes as unsigned, the same order CompareFolded gives Find.
    std::sort(profile.entries_.begin(), profile.entries_.end(), byNameThenPlace);
    // After sorting, entries with the same name are adjacent with the earliest first, and unique
    // keeps that one. So with "x=1" then "X=2" in one section, x reads 1.
    profile.entries_.erase(std::unique(profile.entries_.begin(), profile.entries_.end(), sameName),
                           profile.entries_.end());
    return profile;
}

Profile Profile::FromFile(const std::filesystem::path& path) {
    const auto bytes = ReadFileBytes(path, limits::kMaxProfileFileBytes);
    if (!bytes) return {};
    return FromText(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

const Profile::Entry* Profile::Find(std::string_view section, std::string_view key) const {
    auto before = [&](const Entry& entry) {
        const int bySection = CompareFolded(Lowered(entry.section), section);
        return bySection != 0 ? bySection < 0 : CompareFolded(Lowered(entry.key), key) < 0;
    };
    std::size_t low = 0;
    std::size_t high = entries_.size();
    while (low < high) {
        // This is a lower-bound search: low ends at the first entry not ordered before the query,
        // which is the match if one exists.
        const std::size_t middle = low + (high - low) / 2;
        if (before(entries_[middle])) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    if (low == entries_.size()) return nullptr;
    const Entry& found = entries_[low];
    if (CompareFolded(Lowered(found.section), section) != 0 || CompareFolded(Lowered(found.key), key) != 0)
        return nullptr;
    return &found;
}

std::string Profile::GetString(std::string_view section, std::string_view key, std::string_view defaultValue,
                               std::size_t maxLength) const {
    const Entry* entry = Find(section, key);
    if (!entry) return std::string(defaultValue);
    // The cut counts bytes; a value shorter than maxLength is returned whole.
    return text_.substr(entry->value.offset, std::min(entry->value.length, maxLength));
}

uint32_t Profile::GetInteger(std::string_view section, std::string_view key, uint32_t defaultValue) const {
    const Entry* entry = Find(section, key);
    // A value that is present but not a number, such as "abc", reads 0 rather than the default.
    if (!entry || entry->value.length == 0) return defaultValue;
    return ParseProfileInteger(std::string_view(text_).substr(entry->value.offset, entry->value.length));
}

bool Profile::HasKey(std::string_view section, std::string_view key) const {
    return Find(section, key) != nullptr;
}

}  // namespace tovrin::profile
