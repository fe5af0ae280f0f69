/*
 * Formats "Progress :  3 / 10"; the 64-byte buffer is large enough for any two int values.
 */
#include "burner/ProgressCaption.h"

#include <cstdio>

namespace tovrin::burner {

std::string ProgressCaption(int position, int total) {
    char caption[64];
    std::snprintf(caption, sizeof caption, "Progress :  %d / %d", position, total);
    return caption;
}

}  // namespace tovrin::burner
