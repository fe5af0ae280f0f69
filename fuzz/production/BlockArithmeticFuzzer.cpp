// A block's last code against exact arithmetic, for any start, count and
// step: it is present exactly when every code of the block fits 32 bits,
// and then it is the true last code. Each input is three 64-bit numbers;
// a short input is zero-filled.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "production/SerialBlocks.h"

// Wide enough that no product of two 64-bit numbers overflows.
__extension__ typedef unsigned __int128 Wide;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    uint64_t numbers[3] = {};
    if (size > 0) std::memcpy(numbers, data, size < sizeof numbers ? size : sizeof numbers);
    const auto [start, count, step] = numbers;
    const auto last = tovrin::production::LastCodeOf(start, count, step);
    const bool fits = count > 0 && step > 0 &&
                      static_cast<Wide>(start) + static_cast<Wide>(count - 1) * step <=
                          tovrin::production::kLastRollingCode;
    if (last.has_value() != fits) std::abort();
    if (last && *last != static_cast<uint32_t>(start + (count - 1) * step)) std::abort();
    return 0;
}
