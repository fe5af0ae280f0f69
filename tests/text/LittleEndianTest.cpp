#include "platform/text/LittleEndian.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>

namespace tovrin::text {
namespace {

TEST(LittleEndian, ReadsAndWritesLowByteFirst) {
    std::array<uint8_t, 6> bytes{};
    WriteLe16(bytes, 0, 0x1234);
    WriteLe32(bytes, 2, 0x89ABCDEF);
    EXPECT_EQ(bytes, (std::array<uint8_t, 6>{0x34, 0x12, 0xEF, 0xCD, 0xAB, 0x89}));
    EXPECT_EQ(ReadLe16(bytes, 0), 0x1234);
    EXPECT_EQ(ReadLe16(bytes, 1), 0xEF12);
    EXPECT_EQ(ReadLe32(bytes, 2), 0x89ABCDEFu);
}

TEST(LittleEndian, FieldsPastTheEndReadAsZeroAndAreNotWritten) {
    struct Case {
        std::size_t offset;
        std::size_t width;
    };
    // The last field that fits, one that sticks out by a byte, one that starts
    // at the end, and an offset so large that offset + width would wrap.
    const Case cases[] = {{4, 2}, {5, 2}, {6, 2}, {2, 4}, {3, 4}, {6, 4}, {SIZE_MAX, 2}, {SIZE_MAX - 1, 4}};
    for (const Case& c : cases) {
        std::array<uint8_t, 6> bytes;
        bytes.fill(0xA5);
        const bool fits = c.offset <= 6 && 6 - c.offset >= c.width;
        if (c.width == 2) {
            EXPECT_EQ(ReadLe16(bytes, c.offset), fits ? 0xA5A5 : 0) << c.offset;
            WriteLe16(bytes, c.offset, 0);
        } else {
            EXPECT_EQ(ReadLe32(bytes, c.offset), fits ? 0xA5A5A5A5u : 0u) << c.offset;
            WriteLe32(bytes, c.offset, 0);
        }
        const int zeroed = static_cast<int>(std::count(bytes.begin(), bytes.end(), 0));
        EXPECT_EQ(zeroed, fits ? static_cast<int>(c.width) : 0) << c.offset;
    }
}

}  // namespace
}  // namespace tovrin::text
