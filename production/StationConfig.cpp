/*
 * Reads the station's key=value settings into a StationConfig. LoadStationConfig reads the file,
 * ParseStationConfig splits it into lines, and TakeLine applies each line, stopping at the first
 * bad one.
 */
#include "production/StationConfig.h"

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/system/FileIo.h"
#include "platform/text/Quoted.h"

namespace tovrin::production {
namespace {

constexpr std::size_t kMaxStationConfigBytes = 64 * 1024;

// Also drops a trailing carriage return, so a file saved with CRLF line ends parses the same way.
std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

Status TakeLine(std::string_view line, StationConfig& config) {
    // Splits at the first '=', so a value may itself contain '='. A repeated key keeps its last
    // value.
    const auto equals = line.find('=');
    if (equals == std::string_view::npos) return Error{text::Quoted(line) + " is not key=value"};
    const std::string_view key = Trimmed(line.substr(0, equals));
    const std::string_view value = Trimmed(line.substr(equals + 1));
    if (key == "require-job") {
        if (value != "true" && value != "false")
            return Error{"require-job must be true or false, not " + text::Quoted(value)};
        config.requireJob = value == "true";
        return Status::Ok();
    }
    if (key == "reserve") {
        uint32_t n = 0;
        // from_chars takes no sign, and a number past uint32_t gives result_out_of_range, so "-1",
        // "+5" and "5000000000" are all refused.
        const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), n);
        if (value.empty() || error != std::errc() || end != value.data() + value.size() || n > kMaxReserve)
            return Error{"reserve must be a whole number from 0 to " + std::to_string(kMaxReserve) +
                         ", not " + text::Quoted(value)};
        config.reserve = n;
        return Status::Ok();
    }
    return Error{text::Quoted(key) + " is no setting (known: require-job, reserve)"};
}

}  // namespace

Result<StationConfig> ParseStationConfig(std::string_view text) {
    StationConfig config;
    int number = 0;
    // The number == 0 clause makes one pass even over empty text. Line numbers start at 1 and
    // count blank and comment lines too.
    while (!text.empty() || number == 0) {
        ++number;
        const auto end = text.find('\n');
        const std::string_view line = Trimmed(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.empty() || line.front() == '#') continue;
        if (Status taken = TakeLine(line, config); !taken)
            return Error{"line " + std::to_string(number) + ": " + taken.error().message};
    }
    return config;
}

std::string StationConfigPath() {
    // An empty variable counts as unset.
    const char* named = std::getenv(kStationConfigVariable);
    return named && *named ? std::string(named) : std::string(kStationConfigPath);
}

Result<StationConfig> LoadStationConfig(const std::string& path) {
    std::error_code error;
    // Only a file that surely does not exist gives the defaults. When exists itself fails, the
    // read below reports the error.
    if (!std::filesystem::exists(path, error) && !error) return StationConfig{};
    auto bytes = ReadFileBytes(path, kMaxStationConfigBytes);
    if (!bytes) return Error{CannotReadText(path, bytes.error())};
    auto config =
        ParseStationConfig(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    if (!config) return Error{path + " " + config.error().message};
    return config;
}

}  // namespace tovrin::production
