#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace tovrin::ui {

// How the option dialogs reach the main window: the OptionByteBuffer as it
// stands now, and the synchronous call that hands a changed copy back
// (WM_USER+100, answered by ReceiveOptionBytes before it returns); it
// answers kOptionBytesRefused when the bytes were not taken.
inline constexpr int kOptionBytesRefused = 1;
struct OptionBytesChannel {
    std::function<std::vector<uint8_t>()> currentBuffer;
    std::function<int(std::span<const uint8_t>)> send;
};

}  // namespace tovrin::ui
