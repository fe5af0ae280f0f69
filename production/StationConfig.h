#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/system/Result.h"

namespace tovrin::production {

// What the station's administrator decides for everyone who works at it.
inline constexpr std::string_view kStationConfigPath = "/etc/tovrin/station.conf";
// Tests and unusual installations name another file.
inline constexpr const char* kStationConfigVariable = "TOVRIN_STATION_CONF";
// Blocks per series a station keeps drawn ahead: enough for an outage of
// hours, not a second series.
inline constexpr uint32_t kMaxReserve = 10'000;

struct StationConfig {
    bool requireJob = false;          // require-job=true: only jobs run here
    std::optional<uint32_t> reserve;  // reserve=N: blocks per series drawn ahead for outages
};

// "key=value" lines; blank lines and lines starting with '#' are comments.
// A line that does not parse, an unknown key or a bad value is an error
// naming the line: a mistyped require-job must never quietly mean false.
Result<StationConfig> ParseStationConfig(std::string_view text);

// The file TOVRIN_STATION_CONF names, else /etc/tovrin/station.conf. A
// missing file is the default configuration; an unreadable or bad one is
// an error naming the file.
std::string StationConfigPath();
Result<StationConfig> LoadStationConfig(const std::string& path);

}  // namespace tovrin::production
