#pragma once

#include <string>
#include <string_view>

namespace tovrin::text {

// A value as messages show it, in double quotes. Built by appending, which
// GCC 12's optimiser does not mistake for an overlapping copy.
inline std::string Quoted(std::string_view text) {
    std::string quoted;
    quoted.reserve(text.size() + 2);
    quoted += '"';
    quoted += text;
    quoted += '"';
    return quoted;
}

}  // namespace tovrin::text
