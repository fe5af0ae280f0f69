#pragma once

#include <string>
#include <string_view>

namespace tovrin::text {

// Text from outside (a file, a device, the environment) made safe for a
// terminal: control characters as \xNN, so that none can move the cursor,
// clear the screen or break a line or a column. Other bytes stay as they are.
std::string EscapedControls(std::string_view text);

}  // namespace tovrin::text
