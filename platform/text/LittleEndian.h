#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// Little-endian fields inside byte buffers: the image header, burner packets
// and replies. A field that does not fit wholly inside the buffer reads as 0
// and is not written, so a short buffer never causes an access past its end.
namespace tovrin::text {

constexpr bool FieldFits(std::size_t size, std::size_t offset, std::size_t width) {
    return offset <= size && size - offset >= width;
}

constexpr uint16_t ReadLe16(std::span<const uint8_t> bytes, std::size_t offset) {
    if (!FieldFits(bytes.size(), offset, 2)) return 0;
    return static_cast<uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

constexpr uint32_t ReadLe32(std::span<const uint8_t> bytes, std::size_t offset) {
    if (!FieldFits(bytes.size(), offset, 4)) return 0;
    uint32_t value = 0;
    for (std::size_t i = 4; i-- > 0;) value = value << 8 | bytes[offset + i];
    return value;
}

constexpr void WriteLe16(std::span<uint8_t> bytes, std::size_t offset, uint16_t value) {
    if (!FieldFits(bytes.size(), offset, 2)) return;
    bytes[offset] = static_cast<uint8_t>(value);
    bytes[offset + 1] = static_cast<uint8_t>(value >> 8);
}

constexpr void WriteLe32(std::span<uint8_t> bytes, std::size_t offset, uint32_t value) {
    if (!FieldFits(bytes.size(), offset, 4)) return;
    for (std::size_t i = 0; i < 4; ++i) bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace tovrin::text
