#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "platform/system/Result.h"

namespace tovrin::production::lineview {

inline constexpr std::string_view kDefaultHost = "127.0.0.1";
inline constexpr int kDefaultPort = 8470;

// True for 127.0.0.0/8, ::1 and localhost: listening there reaches no one
// but this machine.
bool IsLoopback(std::string_view host);

// HOST:PORT, [V6]:PORT or PORT alone; port 0 takes any free one.
Result<std::pair<std::string, int>> ParseListen(std::string_view text);

}  // namespace tovrin::production::lineview
