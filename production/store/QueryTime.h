#pragma once

#include <string>
#include <string_view>

#include "platform/system/Result.h"

namespace tovrin::production::store {

// The forms a time in a question (history --since, the line view's since
// and until) may take, as the refusal lists them.
inline constexpr std::string_view kQueryTimeForms =
    "a UTC time such as 2026-12-13T08:00:00Z, a time with its offset from UTC such as "
    "2026-12-13T16:00:00+08:00, or a date 2026-12-13 (from its start in UTC)";

// A time as the store's times compare with it: a date stays a date, any
// other form becomes UTC, 2026-12-13T08:00:00Z. Impossible dates and times,
// and every other form, are refused with kQueryTimeForms.
Result<std::string> ParseQueryTime(std::string_view text);

}  // namespace tovrin::production::store
