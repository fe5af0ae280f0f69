#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system/Result.h"
#include "production/OperationRecord.h"
#include "production/journal/StationJournal.h"

namespace tovrin::production::store {
class ProductionStore;
}

namespace tovrin::production::journal {

// A record the store would not take; it stays in the journal.
struct Refusal {
    OperationRecord record;
    std::string why;
};

struct DeliveryReport {
    std::size_t delivered = 0;
    std::vector<Refusal> refused;
    std::size_t stillWaiting = 0;  // for this store, after the delivery
    std::size_t forOtherStores = 0;
};

// The key a store's records wait under: the same store however it was named.
std::string StoreKey(std::string_view display);

// Delivers what the journal holds for the store, in one transaction when
// the store takes every record, else one record at a time, so a record the
// store refuses holds back none of the others. Nothing leaves the journal
// before the store has committed it; the store stores a record sent twice
// once. Each station whose records it held, and `station` if given, then
// tells the store how many it still holds (what the line view shows). An
// error means the store could not be reached, or the journal not read.
Result<DeliveryReport> DeliverWaiting(StationJournal& journal, store::ProductionStore& store,
                                      std::string_view storeKey,
                                      const std::optional<std::string>& station = std::nullopt);

// "burner ok|failed|unknown, block N (record ID)": how messages name a record.
std::string DescribeRecord(const OperationRecord& record);
// The refusals one per line, and where the rest of the journal stands.
std::string DescribeDelivery(const DeliveryReport& report, const std::string& journalPath);

}  // namespace tovrin::production::journal
