/*
 * Reads an allowed-signers text into AllowedSigner records and matches values against the pattern
 * lists those records carry. Each line that is not blank or a '#' comment is split into fields:
 * principals, an optional options field, the key type and the base64 key. Anything after the key
 * is ignored. A line that breaks a rule is left out, and its number and reason go to skipped, so
 * one bad line does not lose the rest. MatchesPatternList applies '*' and '?' patterns with '!'
 * exclusions.
 */
#include "platform/signature/AllowedSigners.h"

#include "platform/signature/Base64.h"
#include "platform/signature/SshKeys.h"
#include "platform/signature/SshWire.h"
#include "platform/system/FileIo.h"
#include "platform/text/AsciiCase.h"

#include <ctime>
#include <optional>
#include <utility>

namespace tovrin::signature {
namespace {

constexpr std::string_view kCertAuthority = "cert-authority";
constexpr std::string_view kNamespaces = "namespaces";
constexpr std::string_view kValidAfter = "valid-after";
constexpr std::string_view kValidBefore = "valid-before";
constexpr std::string_view kTimeForms = "YYYYMMDD[Z] or YYYYMMDDHHMM[SS][Z]";

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// The next field: up to a blank outside double quotes. Empty at the end of
// the line; nullopt when a quote is left open.
std::optional<std::string_view> NextField(std::string_view& rest) {
    while (!rest.empty() && IsBlank(rest.front())) rest.remove_prefix(1);
    bool quoted = false;
    std::size_t at = 0;
    // Quotes stay in the field, and a blank inside them does not end it. From `a"b c"d e` the
    // field is `a"b c"d`, and rest keeps ` e`.
    for (; at < rest.size() && (quoted || !IsBlank(rest[at])); ++at) {
        if (rest[at] == '"') quoted = !quoted;
    }
    if (quoted) return std::nullopt;
    const std::string_view field = rest.substr(0, at);
    rest.remove_prefix(at);
    return field;
}

// Splits on commas outside double quotes.
std::vector<std::string_view> SplitList(std::string_view text) {
    std::vector<std::string_view> parts;
    bool quoted = false;
    std::size_t start = 0;
    // Running up to at == size pushes the last part. So "a,,b" gives a, an empty part and b, and
    // an empty text gives one empty part, which callers refuse.
    for (std::size_t at = 0; at <= text.size(); ++at) {
        if (at < text.size() && text[at] == '"') quoted = !quoted;
        if (at == text.size() || (text[at] == ',' && !quoted)) {
            parts.push_back(text.substr(start, at - start));
            start = at + 1;
        }
    }
    return parts;
}

std::optional<std::string_view> Dequoted(std::string_view text) {
    if (text.size() < 2 || text.front() != '"' || text.back() != '"') return std::nullopt;
    return text.substr(1, text.size() - 2);
}

bool Digits(std::string_view text, int& value) {
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

int DaysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // Callers must check first that month is 1 to 12. A leap year is divisible by 4 but not by
    // 100, or divisible by 400, so 2000 is leap and 1900 is not.
    return month == 2 && leap ? 29 : kDays[month - 1];
}

// As ssh-keygen reads them: without Z the time is the system's local time.
std::optional<std::int64_t> ParseTimestamp(std::string_view text) {
    const bool utc = text.ends_with('Z');
    if (utc) text.remove_suffix(1);
    // Eight digits mean midnight, twelve add hours and minutes, and fourteen add seconds; an
    // optional trailing Z is removed first.
    if (text.size() != 8 && text.size() != 12 && text.size() != 14) return std::nullopt;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!Digits(text.substr(0, 4), year) || !Digits(text.substr(4, 2), month) ||
        !Digits(text.substr(6, 2), day))
        return std::nullopt;
    if (text.size() >= 12 && (!Digits(text.substr(8, 2), hour) || !Digits(text.substr(10, 2), minute)))
        return std::nullopt;
    if (text.size() == 14 && !Digits(text.substr(12, 2), second)) return std::nullopt;
    // The month is checked before DaysInMonth is called, and || stops early, so kDays is never
    // indexed out of range.
    if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || hour > 23 || minute > 59 ||
        second > 59)
        return std::nullopt;
    std::tm parts{};
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    parts.tm_sec = second;
    // tm_isdst -1 lets mktime decide whether daylight saving applies; with Z, timegm reads the
    // fields as UTC.
    parts.tm_isdst = -1;
    return static_cast<std::int64_t>(utc ? ::timegm(&parts) : std::mktime(&parts));
}

// One option of the options field into the signer; empty on success, else why not.
std::string ApplyOption(std::string_view option, AllowedSigner& signer, std::vector<std::string>& seen) {
    const std::size_t equals = option.find('=');
    // Names compare without case, so Namespaces after namespaces counts as the same option and is
    // refused as a repeat.
    const std::string name = text::AsciiLowerCopy(option.substr(0, equals));
    const std::string shown = wire::Displayable(name);
    for (const std::string& earlier : seen) {
        if (earlier == name) return "option " + shown + " is given twice";
    }
    seen.push_back(name);
    if (name == kCertAuthority) return "cert-authority is not supported (certificates are refused)";
    if (name != kNamespaces && name != kValidAfter && name != kValidBefore) return "unknown option " + shown;
    // An option without '=' has no value, and a value not wrapped in double quotes is refused as
    // well.
    const std::optional<std::string_view> value =
        equals == std::string_view::npos ? std::nullopt : Dequoted(option.substr(equals + 1));
    if (!value) return "option " + shown + " needs a value in double quotes";
    if (name == kNamespaces) {
        // Patterns are split at commas outside quotes and kept as written; each one must be
        // non-empty.
        for (std::string_view pattern : SplitList(*value)) {
            if (pattern.empty()) return "namespaces=\"" + wire::Displayable(*value) + "\" has an empty entry";
            signer.namespaces.emplace_back(pattern);
        }
        return {};
    }
    const std::optional<std::int64_t> time = ParseTimestamp(*value);
    if (!time)
        return shown + "=\"" + wire::Displayable(*value) + "\" is not a time (" + std::string(kTimeForms) +
               ")";
    (name == kValidAfter ? signer.validAfter : signer.validBefore) = *time;
    return {};
}

bool LooksLikeOptions(std::string_view field) {
    // A key type has no '=', so a second field that holds one, or the bare word cert-authority in
    // any case, is taken as options.
    return field.find('=') != std::string_view::npos || text::AsciiLowerCopy(field) == kCertAuthority;
}

std::string ReadPrincipals(std::string_view field, AllowedSigner& signer) {
    // A quoted field is read without its quotes. One that opens a quote but does not end with one
    // gives an empty list, and so an empty-entry error.
    const std::string_view list = field.starts_with('"') ? Dequoted(field).value_or("") : field;
    for (std::string_view principal : SplitList(list)) {
        if (principal.empty())
            return "the principals field \"" + wire::Displayable(field) + "\" has an empty entry";
        signer.principals.emplace_back(principal);
    }
    return {};
}

std::string ReadKey(std::string_view type, std::string_view encoded, AllowedSigner& signer) {
    if (type.empty()) return "no key type and key";
    // The checks run in order: type named, type supported, key present, base64 valid, key parsed,
    // and then the parsed type equal to the named one.
    if (std::string reason = UnsupportedKeyTypeReason(type); !reason.empty()) return reason;
    if (encoded.empty()) return "no key after the key type " + std::string(type);
    std::optional<std::vector<std::uint8_t>> blob = base64::Decode(encoded);
    if (!blob) return "the " + std::string(type) + " key is not valid base64";
    Result<PublicKey> key = ParsePublicKey(*blob);
    if (!key) return key.error().message;
    if (key->type != type) return "the key is of type " + key->type + ", not " + std::string(type);
    signer.keyType = std::string(type);
    signer.keyBlob = std::move(key->canonical);
    return {};
}

// One line that is neither blank nor a comment; empty on success, else why it is skipped.
std::string ParseSignerLine(std::string_view rest, AllowedSigner& signer) {
    const std::optional<std::string_view> principals = NextField(rest);
    if (!principals) return "a double quote is not closed";
    if (std::string reason = ReadPrincipals(*principals, signer); !reason.empty()) return reason;
    std::optional<std::string_view> field = NextField(rest);
    if (!field) return "a double quote is not closed";
    // Options may only come between the principals and the key type; when they are present, the
    // key type is the field after them.
    if (LooksLikeOptions(*field)) {
        std::vector<std::string> seen;
        for (std::string_view option : SplitList(*field)) {
            if (std::string reason = ApplyOption(option, signer, seen); !reason.empty()) return reason;
        }
        field = NextField(rest);
        if (!field) return "a double quote is not closed";
    }
    const std::string_view type = *field;
    const std::optional<std::string_view> encoded = NextField(rest);
    // Whatever follows the key is its comment.
    return ReadKey(type, encoded.value_or(""), signer);
}

}  // namespace

AllowedSigners ParseAllowedSigners(std::string_view text) {
    AllowedSigners parsed;
    int number = 0;
    while (!text.empty()) {
        // Line numbers count every line, blank and comment lines included, so skipped reasons
        // point at the file's own lines. A CR before the LF is dropped.
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++number;
        if (line.ends_with('\r')) line.remove_suffix(1);
        while (!line.empty() && IsBlank(line.front())) line.remove_prefix(1);
        if (line.empty() || line.front() == '#') continue;
        AllowedSigner signer;
        signer.line = number;
        if (std::string reason = ParseSignerLine(line, signer); !reason.empty()) {
            parsed.skipped.push_back("line " + std::to_string(number) + ": " + reason);
            continue;
        }
        parsed.signers.push_back(std::move(signer));
    }
    return parsed;
}

Result<AllowedSigners> LoadAllowedSigners(const std::string& path) {
    Result<std::vector<std::uint8_t>> bytes = ReadFileBytes(path, kMaxAllowedSignersBytes);
    // The read is bounded by kMaxAllowedSignersBytes, and a failure becomes an Error naming the
    // path.
    if (!bytes) return Error{CannotReadText(path, bytes.error())};
    return ParseAllowedSigners(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

namespace {

bool MatchesPattern(std::string_view text, std::string_view pattern) {
    // A '*' records its place and the text position to retry from. On a later mismatch the star
    // takes one more character and matching resumes. Matching is case-sensitive and has no escape.
    // For "axbc" against "a*c", the star first takes nothing, then x, then xb, and then c matches.
    std::size_t t = 0, p = 0, star = std::string_view::npos, resume = 0;
    while (t < text.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
            ++t;
            ++p;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = t;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            t = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

}  // namespace

bool MatchesPatternList(std::string_view value, const std::vector<std::string>& patterns) {
    bool matched = false;
    for (std::string_view pattern : patterns) {
        const bool excludes = pattern.starts_with('!');
        if (excludes) pattern.remove_prefix(1);
        if (!MatchesPattern(value, pattern)) continue;
        // An exclusion wins wherever it stands in the list. Without a positive match, including
        // for an empty list, the result is false.
        if (excludes) return false;
        matched = true;
    }
    return matched;
}

}  // namespace tovrin::signature
