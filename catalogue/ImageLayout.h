#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// Where things sit in a programming image.
// The catalogue is the lowest layer that needs these (it sizes images and
// fills header sections from definitions); image/ImageHeader.h re-exports
// them for the layers above.
namespace tovrin::catalogue {

// The image starts with a header of this many bytes; code word w follows at
// bytes 80 + 2w (low) and 81 + 2w (high).
inline constexpr uint32_t kImageHeaderByteCount = 80;

// Longest chip name (after upper-casing) that fits the image header.
inline constexpr std::size_t kMaxChipNameLength = 7;

// The option block is the header's last 32 bytes; option words sit in its
// first 16 (header 48..63).
inline constexpr uint16_t kOptionBlockOffset = 48;
inline constexpr uint16_t kOptionWordPositions = 16;

// The low byte of an erased code word; the high byte depends on the chip's
// bit width (ErasedHighByte).
inline constexpr uint8_t kErasedLowByte = 0xFF;

// Byte offsets of the header fields; multi-byte fields are little-endian.
namespace header {
inline constexpr std::size_t kChipName = 0;
inline constexpr std::size_t kChipNameLength = kMaxChipNameLength;
inline constexpr std::size_t kFlags = 7;
inline constexpr std::size_t kChipId = 8;
inline constexpr std::size_t kMemIdLow = 10;
inline constexpr std::size_t kAddressCount = 11;  // the definition puts MemID's high byte here
inline constexpr std::array<std::size_t, 4> kAddresses = {12, 14, 16, 18};
inline constexpr std::size_t kInitialValue = 20;
inline constexpr std::size_t kStep = 24;
inline constexpr std::size_t kRomChecksum = 28;
inline constexpr std::size_t kQvbChecksum = 30;
inline constexpr std::size_t kZeroBlock = 32;
inline constexpr std::size_t kZeroBlockLength = 16;
inline constexpr std::size_t kOptionBlock = kOptionBlockOffset;
inline constexpr std::size_t kOptionBlockLength = kImageHeaderByteCount - kOptionBlock;
}  // namespace header

}  // namespace tovrin::catalogue
