// Arbitrary bytes as a zone file, and as a time a question names: nothing
// may crash or read past the input, and offsets stay within a day.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/zone/TimeZone.h"
#include "production/store/QueryTime.h"

namespace {

constexpr int kMostOffset = 26 * 3600;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using tovrin::zone::TimeZone;
    auto zone = TimeZone::FromTzif(std::span<const uint8_t>(data, size), "fuzz");
    const TimeZone chosen = zone ? std::move(*zone) : TimeZone::Utc();
    for (int64_t at :
         {int64_t{-1'000'000'000'000}, int64_t{0}, int64_t{1'800'000'000}, int64_t{4'000'000'000}}) {
        const int offset = chosen.OffsetAt(at);
        if (offset < -kMostOffset || offset > kMostOffset) __builtin_trap();
        (void)chosen.UtcOfLocal(at);
    }
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)tovrin::zone::ParseYearlyRule(text);
    const tovrin::production::store::QueryClock clock{1'800'000'000, &chosen};
    (void)tovrin::production::store::ParseQueryTime(text, clock);
    return 0;
}
