#pragma once

#include <cstddef>
#include <string_view>

#include "platform/system/Result.h"

namespace tovrin::production::store {

// A station's name is shown on tiles, in tables and in every answer that
// lists stations: long enough for any host name, short enough that a line
// of thousands of stations still makes a small answer.
inline constexpr std::size_t kMaxStationNameLength = 64;

// At most kMaxStationNameLength characters (UTF-8 counts by character).
Status CheckStationName(std::string_view name);

}  // namespace tovrin::production::store
