#pragma once

#include <cstddef>
#include <string>

namespace tovrin::burner {

// The progress window's caption for image packet `position` of `total`;
// the command line prints the same text.
std::string ProgressCaption(int position, int total);

}  // namespace tovrin::burner
