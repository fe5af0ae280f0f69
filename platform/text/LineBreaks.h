#pragma once

#include <string>
#include <string_view>

namespace tovrin::text {

// The system's report texts with their line breaks as a terminal or a Qt
// widget wants them: CR LF as LF, and a lone CR as LF too, since a bare
// carriage return would put the cursor back over the text before it.
std::string WithLineFeeds(std::string_view text);

}  // namespace tovrin::text
