/*
 * Moves the operation records a station journal holds for one store into that store, and reports
 * what happened. DeliverWaiting takes a per-station count first and fetches the deliverable
 * records. It tries one RecordOutcomes call for all of them, falling back to one call per record.
 * It then removes from the journal only the records the store took. Afterwards each station hears
 * how many records it still holds, and the remaining counts fill the report. StoreKey makes
 * differently written paths to one store share a key, and DescribeDelivery turns a report into
 * message lines.
 */
#include "production/journal/Delivery.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <span>

#include "production/store/ProductionStore.h"
#include "production/store/StoreLocation.h"

namespace tovrin::production::journal {

// Run from /srv, "./line.db" becomes "/srv/line.db"; Postgres URIs, and paths whose resolution
// reports an error, stay as given.
std::string StoreKey(std::string_view display) {
    if (store::IsPostgresUri(display)) return std::string(display);
    std::error_code error;
    const auto absolute = std::filesystem::weakly_canonical(std::filesystem::absolute(display, error), error);
    return error ? std::string(display) : absolute.string();
}

// With burner "B1" and block 7 this gives "B1 <outcome>, block 7 (record ID, time)"; with no block
// the block part is left out.
std::string DescribeRecord(const OperationRecord& record) {
    std::string text = record.burner + " " + std::string(OutcomeOf(record));
    if (record.blockId) text += ", block " + std::to_string(*record.blockId);
    return text + " (record " + record.recordId + ", " + record.time + ")";
}

namespace {

// Only the station names in `before` are used, not their counts. `station` is added with a count
// of 0, and emplace keeps an existing entry. A station missing from `after` is told 0, and the
// first failing report ends the loop.
Status TellStations(StationJournal& journal, store::ProductionStore& store, std::string_view storeKey,
                    std::map<std::string, std::size_t> before, const std::optional<std::string>& station) {
    auto after = journal.WaitingByStation(storeKey);
    if (!after) return after.error();
    if (station) before.emplace(*station, 0);
    for (const auto& [name, count] : before) {
        const auto left = after->find(name);
        const std::size_t waiting = left == after->end() ? 0 : left->second;
        if (Status told = store.NoteStationContact(name, static_cast<int64_t>(waiting)); !told) return told;
    }
    return Status::Ok();
}

}  // namespace

Result<DeliveryReport> DeliverWaiting(StationJournal& journal, store::ProductionStore& store,
                                      std::string_view storeKey, const std::optional<std::string>& station) {
    // Taken before delivery, so a station whose records were all delivered, and so no longer
    // appears afterwards, is still told 0.
    auto before = journal.WaitingByStation(storeKey);
    if (!before) return before.error();
    auto waiting = journal.Deliverable(storeKey);
    if (!waiting) return waiting.error();
    DeliveryReport report;
    std::vector<std::string> stored;
    if (!waiting->empty()) {
        if (Status all = store.RecordOutcomes(*waiting); all) {
            for (const OperationRecord& r : *waiting) stored.push_back(r.recordId);
        } else {
            // One at a time: the store's transaction took every record with it.
            for (const OperationRecord& r : *waiting) {
                if (Status one = store.RecordOutcomes(std::span(&r, 1)); one)
                    stored.push_back(r.recordId);
                else
                    report.refused.push_back({r, one.error().message});
            }
            // Not one taken, every one for the same reason: the store is away.
            const auto sameAsAll = [&all](const Refusal& r) { return r.why == all.error().message; };
            // Returning here skips Forget, so every record stays in the journal. A single record
            // that is refused is reported as a refusal, not as an error, because more than one
            // refusal is required.
            if (stored.empty() && report.refused.size() > 1 &&
                std::all_of(report.refused.begin(), report.refused.end(), sameAsAll))
                return all.error();
        }
    }
    // Only ids the store accepted are forgotten, so a refused record waits for the next delivery.
    if (Status forgotten = journal.Forget(stored); !forgotten) return forgotten.error();
    report.delivered = stored.size();
    if (Status told = TellStations(journal, store, storeKey, std::move(*before), station); !told)
        return told.error();
    // Read after Forget, so the counts exclude what was just delivered.
    auto counts = journal.Counts(storeKey);
    if (!counts) return counts.error();
    report.stillWaiting = counts->waiting;
    report.forOtherStores = counts->forOtherStores;
    return report;
}

// The result is empty when nothing was refused and nothing waits.
std::string DescribeDelivery(const DeliveryReport& report, const std::string& journalPath) {
    std::string text;
    for (const Refusal& refusal : report.refused)
        text += "the store refused " + DescribeRecord(refusal.record) + ": " + refusal.why +
                "; it stays in the journal\n";
    if (report.stillWaiting > 0)
        text += std::to_string(report.stillWaiting) + " record(s) wait in the station journal " +
                journalPath + " for this store\n";
    if (report.forOtherStores > 0)
        text += std::to_string(report.forOtherStores) +
                " record(s) in the station journal wait for another store (store sync --store names it)\n";
    return text;
}

}  // namespace tovrin::production::journal
