/*
 * Reads an old JSON serial ledger, checks each block's numbers and that no two of its blocks meet,
 * and only then writes them into a series as issued blocks of one station. Parsing and both checks
 * run before any write, so a malformed or self-overlapping ledger leaves the store untouched.
 * Writing goes in batches of kLedgerBlocksPerTransaction. Each block is first checked against the
 * series' stored blocks through BlockMeeting, and the first batch also creates or advances the
 * series with the ledger's next value. A failure part-way reports how many blocks the committed
 * batches took.
 */
#include "production/store/LedgerImport.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <vector>

#include "production/OperationRecord.h"
#include "production/store/SeriesBlocks.h"
#include "production/store/StationName.h"

namespace tovrin::production::store {
namespace {

constexpr std::string_view kImportedReason = "imported from a serial ledger";

// The parsed ledger: its blocks in ledger order, and the counter value the series should hold once
// they are in.
struct Ledger {
    std::vector<SerialBlock> blocks;
    int64_t next = 0;  // where the series goes on
};

// Turns one entry of the ledger's list into an issued block of the series; index counts from 1 and
// only names the entry in the error. The number lambda yields nothing for a non-object item, or
// for a missing, negative, fractional or non-numeric field, so every such entry fails the check
// below; the value() reads after it therefore only run on objects.
Result<SerialBlock> LedgerBlock(const nlohmann::json& item, std::size_t index, std::string_view series) {
    const auto number = [&](const char* key) -> std::optional<uint64_t> {
        if (!item.is_object() || !item.contains(key) || !item[key].is_number_unsigned()) return std::nullopt;
        return item[key].get<uint64_t>();
    };
    const auto start = number("start"), count = number("count"), step = number("step");
    if (!start || !count || !step || *count > kLastRollingCode || *step > kLastRollingCode ||
        !LastCodeOf(*start, *count, *step))
        return Error{"ledger block " + std::to_string(index) +
                     ": start, count and step must be whole numbers whose codes stay within 32 bits"};
    SerialBlock block;
    block.series = std::string(series);
    block.start = static_cast<uint32_t>(*start);
    block.count = static_cast<uint32_t>(*count);
    block.step = static_cast<uint32_t>(*step);
    block.state = std::string(kBlockIssued);
    block.burner = item.value("burner", "");
    if (item.contains("burnerId") && item["burnerId"].is_string()) {
        const std::string id = item["burnerId"].get<std::string>();
        uint32_t value = 0;
        // burnerId is read as hexadecimal text; when no hex digit leads it or it overflows 32
        // bits, burnerId stays unset rather than failing the import.
        if (std::from_chars(id.data(), id.data() + id.size(), value, 16).ec == std::errc{})
            block.burnerId = value;
    }
    block.time = item.value("time", "");
    block.reason = std::string(kImportedReason);
    return block;
}

Result<Ledger> ParseLedger(std::string_view ledgerText, std::string_view series) {
    // Parsed without exceptions: bad JSON comes back discarded and is refused with the same
    // message as a wrong shape.
    const auto ledger = nlohmann::json::parse(ledgerText, nullptr, false);
    if (ledger.is_discarded() || !ledger.is_object() || !ledger.contains("blocks") ||
        !ledger["blocks"].is_array())
        return Error{"not a serial ledger: a JSON object with a \"blocks\" list was expected"};
    std::vector<SerialBlock> blocks;
    std::size_t index = 0;
    for (const auto& item : ledger["blocks"]) {
        auto block = LedgerBlock(item, ++index, series);
        if (!block) return block.error();
        blocks.push_back(std::move(*block));
    }
    // Where the series goes on: past every block, or the ledger's own
    // counter if that is further, never past the end.
    int64_t next = 0;
    // For example a block whose Last() is 118 with step 2 moves next to 120; an empty list leaves
    // next at 0.
    for (const SerialBlock& block : blocks) next = std::max(next, int64_t{block.Last()} + block.step);
    // A ledger counter above kRollingCodeEnd is cut to it before the comparison, and the result is
    // cut again on return, so next never passes the end.
    if (ledger.contains("next") && ledger["next"].is_number_unsigned())
        next = std::max<int64_t>(
            next, static_cast<int64_t>(std::min<uint64_t>(ledger["next"].get<uint64_t>(), kRollingCodeEnd)));
    return Ledger{std::move(blocks), std::min(next, kRollingCodeEnd)};
}

// In start order the ledger's own blocks meet exactly when one starts at
// or before the last code of the one before it.
Status CheckOwnBlocks(const std::vector<SerialBlock>& blocks) {
    std::vector<const SerialBlock*> byStart;
    for (const SerialBlock& block : blocks) byStart.push_back(&block);
    // The pointers leave the blocks in ledger order for writing; only this check sees them by
    // start. Ranges are compared from start to Last(), so two step-2 blocks starting at 0 and 1
    // count as meeting even though their codes interleave.
    std::stable_sort(byStart.begin(), byStart.end(),
                     [](const SerialBlock* a, const SerialBlock* b) { return a->start < b->start; });
    for (std::size_t i = 1; i < byStart.size(); ++i)
        if (byStart[i]->start <= byStart[i - 1]->Last())
            return Error{"the ledger's blocks from " + std::to_string(byStart[i - 1]->start) + " and " +
                         std::to_string(byStart[i]->start) + " meet; nothing was imported"};
    return Status::Ok();
}

// Why an import stopped, and how far it had come.
Error Unfinished(const Error& why, std::size_t imported) {
    // With 1000 blocks already in, a failure reads as the cause followed by "; the first 1000
    // blocks were imported, the rest were not ...".
    if (imported == 0) return Error{why.message + "; nothing was imported"};
    return Error{why.message + "; the first " + std::to_string(imported) +
                 " blocks were imported, the rest were not (import the rest again on its own)"};
}

// One block, unless it meets one the series holds.
Status AddBlock(SqlDatabase& db, SerialBlock block, std::string_view station, const std::string& now) {
    // BlockMeeting gives the id of a stored block of the series overlapping start..Last(), or
    // nothing; its own failure is returned as it is.
    auto met = BlockMeeting(db, block.series, block.start, block.Last());
    if (!met) return met.error();
    if (*met)
        return Error{"the ledger's block from " + std::to_string(block.start) + " meets block " +
                     std::to_string(**met) + " of series \"" + block.series + "\""};
    // The parser leaves station empty; each block gets it here, just before its row is added.
    block.station = std::string(station);
    return AddBlockRow(db, block, now);
}

}  // namespace

Result<std::size_t> ImportLedger(SqlDatabase& db, std::string_view ledgerText, std::string_view series,
                                 std::string_view station) {
    // Both names are checked before the ledger is even parsed.
    if (Status named = CheckSeriesName(series); !named) return named.error();
    if (Status named = CheckStationName(station); !named) return named.error();
    auto ledger = ParseLedger(ledgerText, series);
    if (!ledger) return ledger.error();
    const std::vector<SerialBlock>& blocks = ledger->blocks;
    if (Status apart = CheckOwnBlocks(blocks); !apart) return apart.error();

    // Transactions of bounded size, so stations drawing meanwhile wait for
    // one of them at most. The first moves the series' counter past the
    // whole ledger, so no draw lands in the part still to come.
    const std::string now = UtcTimestamp();
    std::size_t imported = 0;
    while (imported < blocks.size()) {
        // With 2500 blocks the batches cover 0..999, 1000..1999 and 2000..2499. An empty list runs
        // no batch, creates no series and returns 0.
        const std::size_t batchEnd = std::min(blocks.size(), imported + kLedgerBlocksPerTransaction);
        if (Status begun = db.BeginWrite(); !begun) return Unfinished(begun.error(), imported);
        WriteScope scope(db);
        // Only the first batch makes sure of the series and its counter; an error there comes back
        // without the Unfinished wording, since nothing is in yet.
        if (imported == 0)
            if (Status made = EnsureSeries(db, series, ledger->next, now); !made) return made.error();
        for (std::size_t i = imported; i < batchEnd; ++i)
            if (Status added = AddBlock(db, blocks[i], station, now); !added)
                return Unfinished(added.error(), imported);
        if (Status committed = scope.Commit(); !committed) return Unfinished(committed.error(), imported);
        imported = batchEnd;
    }
    return imported;
}

}  // namespace tovrin::production::store
