/*
 * Converts a job between its JobDocument form and its canonical JSON bytes. ParseJob parses the
 * JSON, checks format and version first, refuses unknown and missing keys, and converts each field
 * by its Kind through TakeField. It then validates the result with CheckJob and requires that
 * SerializeJob of the result reproduce the input byte for byte. That last step makes the accepted
 * bytes the job's single canonical text, so the digest LoadJobBytes takes identifies the job
 * itself. Base64 and the UTC time helpers are the encodings both directions share.
 */
#include "production/job/JobDocument.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>

#include "platform/signature/Sha256.h"
#include "platform/system/FileIo.h"
#include "platform/text/Quoted.h"

namespace tovrin::production::job {
namespace {

using nlohmann::json;

constexpr std::string_view kBase64Alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Each 3-byte group gives 4 characters. A last group of one byte gives two characters and "==",
// and one of two bytes gives three characters and "=". For example, 5 bytes become 8 characters.
std::string Base64(std::span<const uint8_t> bytes) {
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        uint32_t group = uint32_t{bytes[i]} << 16;
        if (n > 1) group |= uint32_t{bytes[i + 1]} << 8;
        if (n > 2) group |= bytes[i + 2];
        for (std::size_t k = 0; k < 4; ++k)
            text += k <= n ? kBase64Alphabet[(group >> (18 - 6 * k)) & 0x3F] : '=';
    }
    return text;
}

// Only what Base64 writes is taken back; the canonical check refuses the rest.
std::optional<std::vector<uint8_t>> FromBase64(std::string_view text) {
    // '=' is taken only in the final group, at the third or fourth place, and at the third only
    // when the fourth is '=' too; any letter after a '=' is refused. Each '=' still shifts the
    // group by 6 bits so the kept bytes stay aligned. Empty text gives no bytes.
    if (text.size() % 4 != 0) return std::nullopt;
    std::vector<uint8_t> bytes;
    bytes.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        uint32_t group = 0;
        std::size_t padding = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            const char c = text[i + k];
            const bool last = i + 4 == text.size();
            if (c == '=' && last && k >= 2 && (k == 3 || text[i + 3] == '=')) {
                ++padding;
                group <<= 6;
                continue;
            }
            const auto at = kBase64Alphabet.find(c);
            if (at == std::string_view::npos || padding > 0) return std::nullopt;
            group = group << 6 | static_cast<uint32_t>(at);
        }
        bytes.push_back(static_cast<uint8_t>(group >> 16));
        if (padding < 2) bytes.push_back(static_cast<uint8_t>(group >> 8));
        if (padding < 1) bytes.push_back(static_cast<uint8_t>(group));
    }
    return bytes;
}

// The document's keys, each with the JSON type it must have.
enum class Kind { String, Unsigned, Boolean, Binary, Time, OptionalTime };
struct Field {
    const char* key;
    Kind kind;
};
// Every key a job must have, and only these. The order matches the sorted order nlohmann::json
// gives object keys, so missing fields are reported in the order SerializeJob writes them. A new
// key needs an entry here, a branch in TakeField and a line in SerializeJob.
constexpr std::array kFields{
    Field{"chip", Kind::String},
    Field{"createdAt", Kind::Time},
    Field{"format", Kind::String},
    Field{"lot", Kind::String},
    Field{"name", Kind::String},
    Field{"note", Kind::String},
    Field{"projectFile", Kind::Binary},
    Field{"quantity", Kind::Unsigned},
    Field{"serialBlock", Kind::Unsigned},
    Field{"serialSeries", Kind::String},
    Field{"testPattern", Kind::Binary},
    Field{"testPattern2", Kind::Binary},
    Field{"validUntil", Kind::OptionalTime},
    Field{"verifyDownload", Kind::Boolean},
    Field{"version", Kind::Unsigned},
    Field{"workOrder", Kind::String},
};
constexpr std::string_view kFormatName = "tovrin-job";

std::string_view KindText(Kind kind) {
    switch (kind) {
        case Kind::String:
            return "a string";
        case Kind::Unsigned:
            return "a whole number of 0 or more";
        case Kind::Boolean:
            return "true or false";
        case Kind::Binary:
            return "base64 text";
        case Kind::Time:
            return "a UTC time such as 2026-12-13T08:00:00Z";
        case Kind::OptionalTime:
            return "a UTC time such as 2026-12-13T08:00:00Z, or null";
    }
    return "";
}

// nlohmann reads a non-negative integer as unsigned, so 5 passes Unsigned while -5 and 5.0 do not.
// Binary and Time are only checked as strings here; TakeField checks what they hold.
bool HasKind(const json& value, Kind kind) {
    switch (kind) {
        case Kind::String:
        case Kind::Binary:
        case Kind::Time:
            return value.is_string();
        case Kind::Unsigned:
            return value.is_number_unsigned();
        case Kind::Boolean:
            return value.is_boolean();
        case Kind::OptionalTime:
            return value.is_string() || value.is_null();
    }
    return false;
}

Error FieldError(std::string_view key, std::string_view why) {
    return Error{"the job's field \"" + std::string(key) + "\" " + std::string(why)};
}

}  // namespace

// Gives 20 characters for four-digit years, the length TakeField requires of time fields.
std::string JobTimeText(int64_t unixSeconds) {
    const std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm utc{};
    gmtime_r(&t, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// A date of 10 characters means 23:59:59 UTC on that day. The full form must be exactly 20
// characters, and %n must show that sscanf consumed the whole text.
Result<int64_t> ParseJobEndTime(std::string_view text) {
    const Error refused{text::Quoted(text) +
                        " is no time: give a UTC time such as 2026-12-31T18:00:00Z or a date 2026-12-31 "
                        "(valid to the end of that day, UTC)"};
    std::tm parts{};
    int consumed = 0;
    const std::string s(text);
    const bool date = s.size() == 10 && std::sscanf(s.c_str(), "%4d-%2d-%2d%n", &parts.tm_year, &parts.tm_mon,
                                                    &parts.tm_mday, &consumed) == 3;
    const bool full = s.size() == 20 && std::sscanf(s.c_str(), "%4d-%2d-%2dT%2d:%2d:%2dZ%n", &parts.tm_year,
                                                    &parts.tm_mon, &parts.tm_mday, &parts.tm_hour,
                                                    &parts.tm_min, &parts.tm_sec, &consumed) == 6;
    if ((!date && !full) || static_cast<std::size_t>(consumed) != s.size()) return refused;
    if (date) parts.tm_hour = 23, parts.tm_min = 59, parts.tm_sec = 59;
    parts.tm_year -= 1900;
    parts.tm_mon -= 1;
    std::tm normalised = parts;
    // A time of 24:00:00 moves on to the next day and a second of 60 into the next minute, so the
    // comparison refuses both. The year is not compared, since it changes only when the month or
    // day does.
    const int64_t seconds = timegm(&normalised);
    // timegm moves 31 February on to March; such a time was never written.
    if (normalised.tm_mday != parts.tm_mday || normalised.tm_mon != parts.tm_mon ||
        normalised.tm_hour != parts.tm_hour || normalised.tm_min != parts.tm_min ||
        normalised.tm_sec != parts.tm_sec)
        return refused;
    return seconds;
}

// nlohmann::json keeps object keys sorted, so the output is in key order whatever order is written
// here. The output has no spaces, bad UTF-8 is replaced by U+FFFD, and version is always the one
// this program writes.
std::string SerializeJob(const JobDocument& job) {
    json document = {
        {"chip", job.chip},
        {"createdAt", JobTimeText(job.createdAt)},
        {"format", kFormatName},
        {"lot", job.lot},
        {"name", job.name},
        {"note", job.note},
        {"projectFile", Base64(job.projectFile)},
        {"quantity", job.quantity},
        {"serialBlock", job.serialBlock},
        {"serialSeries", job.serialSeries},
        {"testPattern", Base64(job.testPattern)},
        {"testPattern2", Base64(job.testPattern2)},
        {"validUntil", job.validUntil ? json(JobTimeText(*job.validUntil)) : json()},
        {"verifyDownload", job.verifyDownload},
        {"version", kJobFormatVersion},
        {"workOrder", job.workOrder},
    };
    return document.dump(-1, ' ', false, json::error_handler_t::replace);
}

// Checks rules the JSON types cannot state, one after another, and returns the first failure. Text
// limits are in bytes, and a validUntil equal to createdAt passes. With serialBlock 0,
// serialSeries may be empty.
Status CheckJob(const JobDocument& job) {
    if (job.name.empty() || job.name.size() > kMaxJobNameLength)
        return FieldError("name", "must hold 1 to " + std::to_string(kMaxJobNameLength) + " characters");
    for (const char c : job.name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.'))
            return FieldError("name", "may hold only letters A-Z a-z, digits, '-', '_' and '.'");
    if (job.chip.empty()) return FieldError("chip", "is empty");
    if (job.projectFile.empty()) return FieldError("projectFile", "is empty");
    if (job.quantity < 1 || job.quantity > kMaxJobQuantity)
        return FieldError("quantity", "must be 1 to " + std::to_string(kMaxJobQuantity));
    if (job.serialBlock > 0 && job.serialSeries.empty())
        return FieldError("serialSeries", "is empty while serial blocks are drawn");
    for (const auto& [key, text] :
         {std::pair{"workOrder", &job.workOrder}, std::pair{"lot", &job.lot},
          std::pair{"serialSeries", &job.serialSeries}, std::pair{"chip", &job.chip}})
        if (text->size() > kMaxJobTextLength)
            return FieldError(key, "is longer than " + std::to_string(kMaxJobTextLength) + " bytes");
    if (job.note.size() > kMaxJobNoteLength)
        return FieldError("note", "is longer than " + std::to_string(kMaxJobNoteLength) + " bytes");
    if (job.validUntil && *job.validUntil < job.createdAt)
        return FieldError("validUntil", "lies before the job's creation");
    return Status::Ok();
}

namespace {

// A field's value once its JSON type is known to be right.
Status TakeField(const json& value, const Field& field, JobDocument& job) {
    const std::string_view key = field.key;
    // A non-string value leaves text empty; only the string kinds below read it.
    std::string text;
    if (value.is_string()) text = value.get<std::string>();
    if (field.kind == Kind::Binary) {
        // Any Binary key other than projectFile and testPattern lands in testPattern2, so a new
        // Binary field needs its own arm here.
        auto bytes = FromBase64(text);
        if (!bytes) return FieldError(key, "is not " + std::string(KindText(field.kind)));
        (key == "projectFile"   ? job.projectFile
         : key == "testPattern" ? job.testPattern
                                : job.testPattern2) = std::move(*bytes);
    } else if (field.kind == Kind::Time || (field.kind == Kind::OptionalTime && value.is_string())) {
        // A stored time must be the full 20-character form. The date-only form that
        // ParseJobEndTime also takes is refused here, so "2026-12-13" as createdAt fails.
        auto time = text.size() == 20 ? ParseJobEndTime(text) : Result<int64_t>(Error{});
        if (!time) return FieldError(key, "is not " + std::string(KindText(field.kind)));
        (key == "createdAt" ? job.createdAt : job.validUntil.emplace()) = *time;
    } else if (key == "version") {
        if (value.get<uint64_t>() != kJobFormatVersion)
            return Error{"the job's format version " + std::to_string(value.get<uint64_t>()) +
                         " is not one this program reads (it reads version " +
                         std::to_string(kJobFormatVersion) + ")"};
    } else if (key == "format") {
        // This arm must stay ahead of the String arm: format is a String kind and would otherwise
        // be stored as workOrder by the fallback below.
        if (text != kFormatName)
            return Error{"this is no Tovrin job (its format is not \"" + std::string(kFormatName) + "\")"};
    } else if (key == "quantity") {
        // Zero passes here and is refused later by CheckJob.
        job.quantity = value.get<uint64_t>();
        if (job.quantity > kMaxJobQuantity) return FieldError(key, "is too large");
    } else if (key == "serialBlock") {
        if (value.get<uint64_t>() > UINT32_MAX) return FieldError(key, "is too large");
        job.serialBlock = static_cast<uint32_t>(value.get<uint64_t>());
    } else if (key == "verifyDownload") {
        job.verifyDownload = value.get<bool>();
    } else if (field.kind == Kind::String) {
        // Any other String key falls back to workOrder.
        std::string* target = key == "chip"           ? &job.chip
                              : key == "lot"          ? &job.lot
                              : key == "name"         ? &job.name
                              : key == "note"         ? &job.note
                              : key == "serialSeries" ? &job.serialSeries
                                                      : &job.workOrder;
        *target = std::move(text);
    }
    return Status::Ok();
}

// The size is checked before parsing, so an oversized file is never parsed; kMaxJobBytes >> 20
// states the limit in whole MiB.
Result<json> ParseJson(std::span<const uint8_t> bytes) {
    if (bytes.empty()) return Error{"the job is empty"};
    if (bytes.size() > kMaxJobBytes)
        return Error{"the job is larger than " + std::to_string(kMaxJobBytes >> 20) + " MiB"};
    try {
        json document = json::parse(bytes.begin(), bytes.end());
        if (!document.is_object()) return Error{"the job is not a JSON object"};
        return document;
    } catch (const json::exception& e) {
        // A cut file ends inside the text, which the parser reports as such.
        return Error{"the job is not complete JSON (truncated or not a job): " + std::string(e.what())};
    }
}

}  // namespace

Result<JobDocument> ParseJob(std::span<const uint8_t> bytes) {
    auto document = ParseJson(bytes);
    if (!document) return document.error();
    // The format and version first: another kind of file or a later version
    // is named as such rather than by its first odd field.
    JobDocument job;
    // The find_if cannot miss, because both keys are in kFields. The version must equal
    // kJobFormatVersion exactly, so a job of a later version is refused with its version named.
    for (const char* key : {"format", "version"}) {
        const Field& field = *std::find_if(kFields.begin(), kFields.end(),
                                           [key](const Field& f) { return std::string_view(f.key) == key; });
        const auto it = document->find(key);
        if (it == document->end() || !HasKind(*it, field.kind))
            return Error{"this is no Tovrin job (it has no valid \"" + std::string(key) + "\")"};
        if (Status taken = TakeField(*it, field, job); !taken) return taken.error();
    }
    for (const auto& item : document->items()) {
        const std::string& key = item.key();
        if (std::none_of(kFields.begin(), kFields.end(), [&key](const Field& f) { return key == f.key; }))
            return FieldError(key, "is not a field of a job");
    }
    for (const Field& field : kFields) {
        const auto it = document->find(field.key);
        if (it == document->end()) return FieldError(field.key, "is missing");
        if (!HasKind(*it, field.kind))
            return FieldError(field.key, "must be " + std::string(KindText(field.kind)));
        if (Status taken = TakeField(*it, field, job); !taken) return taken.error();
    }
    if (Status checked = CheckJob(job); !checked) return checked.error();
    const std::string canonical = SerializeJob(job);
    // Extra spacing, unsorted keys, a character escaped another way, non-canonical base64 or a
    // duplicate key (the parser keeps one value, so the rebuilt text comes out shorter) all make
    // the two texts differ.
    if (canonical.size() != bytes.size() || !std::equal(canonical.begin(), canonical.end(), bytes.begin()))
        return Error{
            "the job is not in its canonical form (sorted keys, no spaces or line ends, as "
            "\"tovrin-cli job create\" writes it); it was changed after it was made"};
    return job;
}

Result<LoadedJob> LoadJobBytes(std::vector<uint8_t> bytes) {
    auto document = ParseJob(bytes);
    if (!document) return document.error();
    // The digest is taken over the accepted bytes, which the canonical check made equal to
    // SerializeJob's text of the job.
    std::string digest = signature::Sha256Hex(bytes);
    return LoadedJob{std::move(*document), std::move(bytes), std::move(digest)};
}

Result<LoadedJob> ReadJobFile(const std::string& path) {
    // Asks for at most kMaxJobBytes, the same limit ParseJson applies. Errors from parsing are
    // prefixed with the path.
    auto bytes = ReadFileBytes(path, kMaxJobBytes);
    if (!bytes) return Error{CannotReadText(path, bytes.error())};
    auto job = LoadJobBytes(std::move(*bytes));
    if (!job) return Error{path + ": " + job.error().message};
    return job;
}

}  // namespace tovrin::production::job
