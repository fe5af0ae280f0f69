#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/system/Result.h"
#include "production/store/ProductionStore.h"

namespace tovrin::testing {

// A gang download as a station records it: one block per burner drawn,
// one operation per burner, the block issued or void by its outcome.
struct GangRecord {
    std::string station;
    std::string time;        // 2026-12-13T08:00:00Z
    std::vector<bool> okay;  // one per burner
    std::string chip = "QV1004";
    std::string series = "default";
    uint32_t codesPerBlock = 100;
    std::string burnerPrefix = "sim:/run/burner";  // then the burner's number
};

Status RecordGang(production::store::ProductionStore& store, const GangRecord& gang);

// The time `secondsAgo` before now, as the store writes times.
std::string UtcSecondsAgo(int64_t secondsAgo);

}  // namespace tovrin::testing
