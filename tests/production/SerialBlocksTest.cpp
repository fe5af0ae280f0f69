#include "production/SerialBlocks.h"

#include <gtest/gtest.h>

#include <random>

namespace tovrin::production {
namespace {

// Wide enough that no product of two 64-bit numbers overflows.
__extension__ typedef unsigned __int128 Wide;

// The last code computed exactly, in a width no input can overflow.
std::optional<uint32_t> ExactLastCode(uint64_t start, uint64_t count, uint64_t step) {
    if (count == 0 || step == 0) return std::nullopt;
    const Wide last = static_cast<Wide>(start) + static_cast<Wide>(count - 1) * step;
    if (last > kLastRollingCode) return std::nullopt;
    return static_cast<uint32_t>(last);
}

TEST(SerialBlockArithmeticTest, TheLastCodeIsExactOrAbsentAtTheLimits) {
    struct Case {
        uint64_t start, count, step;
        std::optional<uint32_t> last;
    };
    const Case cases[] = {
        {0, 1, 1, 0u},
        {0, 0x100000000u, 1, 0xFFFFFFFFu},
        {16, 0xFFFFFFFFu, 0xFFFFFFFFu, std::nullopt},  // the product alone passes 2^63
        {0xFFFFFFFFu, 1, 0xFFFFFFFFu, 0xFFFFFFFFu},
        {0xFFFFFFFFu, 2, 1, std::nullopt},
        {0x100000000u, 1, 1, std::nullopt},
        {0, 2, 0xFFFFFFFFu, 0xFFFFFFFFu},
        {1, 2, 0xFFFFFFFFu, std::nullopt},
        {UINT64_MAX, UINT64_MAX, UINT64_MAX, std::nullopt},
        {0, 5, 0, std::nullopt},
        {7, 0, 1, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.start << " " << c.count << " " << c.step);
        EXPECT_EQ(LastCodeOf(c.start, c.count, c.step), c.last);
    }
}

TEST(SerialBlockArithmeticTest, AgreesWithExactArithmeticNearEveryLimit) {
    // Values cluster where overflow and the 32-bit end lie.
    const uint64_t anchors[] = {0,
                                1,
                                2,
                                0x7FFFFFFFu,
                                0x80000000u,
                                0xFFFFFFFEu,
                                0xFFFFFFFFu,
                                0x100000000u,
                                uint64_t{1} << 62,
                                uint64_t{1} << 63,
                                UINT64_MAX};
    std::mt19937_64 random(20261213);
    const auto near = [&] {
        const uint64_t anchor = anchors[random() % std::size(anchors)];
        const uint64_t offset = random() % 5;
        return random() % 2 ? anchor + offset : anchor - offset;
    };
    for (int i = 0; i < 200'000; ++i) {
        const uint64_t start = near(), count = near(), step = near();
        ASSERT_EQ(LastCodeOf(start, count, step), ExactLastCode(start, count, step))
            << start << " " << count << " " << step;
    }
}

}  // namespace
}  // namespace tovrin::production
