#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>

#include "platform/system/Result.h"
#include "platform/zone/TimeZone.h"
#include "production/store/ProductionStore.h"

namespace tovrin::production::lineview {

// Each station's operations per hour of the zone's clock over its last
// `hours` hours up to now (LastLocalHours), as the chart draws them: the
// hours named by their starts with the zone's offset, and since the first.
Result<nlohmann::ordered_json> HourlyYield(store::ProductionStore& store, const zone::TimeZone& zone,
                                           int hours, int64_t now);

}  // namespace tovrin::production::lineview
