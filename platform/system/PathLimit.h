#pragma once

#include <cstddef>

namespace tovrin {

// The path buffers of the dialog libraries' C interface: the callers' buffers
// hold this many bytes, terminator included, and a longer path is refused.
inline constexpr std::size_t kPathBufferBytes = 260;

}  // namespace tovrin
