#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "production/store/SqlDatabase.h"

namespace tovrin::bench {

// A line of `stations` stations written in bulk by SQL both engines take,
// into a store whose schema is already made: `operations` records (and as many
// serial blocks), the last `today` of them within the last day and the
// rest spread over the month before, so that a question about today asks
// for the same work whatever the store's size. The reason when it fails.
std::optional<std::string> FillStore(production::store::SqlDatabase& db, int64_t operations, int64_t today,
                                     int stations = 8);

// How many hours of history FillStore spreads the records over.
inline constexpr int kFilledHours = 31 * 24;

}  // namespace tovrin::bench
