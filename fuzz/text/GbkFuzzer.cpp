// Arbitrary bytes through both GBK conversions: nothing may crash, what is
// shown must be valid UTF-8, and neither direction may grow without bound.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/text/GbkText.h"

namespace {

// A GBK character of two bytes becomes at most three UTF-8 bytes, a
// four-byte GB18030 form at most four, and each undecodable byte one U+FFFD.
constexpr std::size_t kMaxUtf8BytesPerInputByte = 3;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    const std::string shown = tovrin::text::GbkToUtf8(input);
    if (!tovrin::text::IsValidUtf8(shown)) __builtin_trap();
    if (shown.size() > kMaxUtf8BytesPerInputByte * input.size()) __builtin_trap();
    // A file name that is UTF-8 already passes unchanged; any other is shown as GBK.
    const std::string name = tovrin::text::FileNameToUtf8(input);
    if (!tovrin::text::IsValidUtf8(name)) __builtin_trap();
    if (tovrin::text::IsValidUtf8(input) && name != input) __builtin_trap();
    // A whole file converts to GBK that reads back as valid UTF-8.
    if (!tovrin::text::IsValidUtf8(tovrin::text::GbkToUtf8(tovrin::text::FileTextToGbk(input))))
        __builtin_trap();

    // Every character becomes at most as many GBK bytes as it had in UTF-8,
    // or one '?'; so the result is never longer than what went in.
    const std::string stored = tovrin::text::Utf8ToGbk(input);
    if (stored.size() > input.size()) __builtin_trap();
    if (!tovrin::text::IsValidUtf8(tovrin::text::GbkToUtf8(stored))) __builtin_trap();
    return 0;
}
