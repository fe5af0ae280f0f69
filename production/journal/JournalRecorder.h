#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "production/ProductionRecorder.h"
#include "production/journal/StationJournal.h"

#include "production/store/ProductionStore.h"

namespace tovrin::production::journal {

// How long a station waits for its store to come back (a standby being
// promoted) before a draw or a delivery counts as failed.
inline constexpr std::chrono::seconds kReconnectWait{10};

// A gang's serial blocks from the store, its records through the station
// journal: each is synced to the journal as its burner ends and goes to the
// store when the gang ends, with whatever earlier runs left waiting.
class JournalRecorder final : public ProductionRecorder {
public:
    // Without a store (it could not be reached) blocks come from the
    // station's reserve and records wait in the journal.
    JournalRecorder(StationJournal& journal, store::ProductionStore* store, std::string storeKey,
                    std::string series, std::string station);

    Result<std::vector<SerialBlock>> DrawBlocks(const std::vector<SerialBlockRequest>& requests,
                                                uint32_t count, uint32_t step, uint32_t initial) override;
    Status Begin(std::span<const OperationRecord> entries) override;
    Status Record(const OperationRecord& record, const std::optional<SerialBlock>& block) override;
    // Delivers the journal's records for this store; the refused ones and
    // any that could not go stay in the journal, named in the error.
    Status Flush() override;
    bool KeepsUndelivered() const override { return true; }
    std::string Name() const override;

    // The job the gang runs for, journaled with each entry.
    void SetJob(std::optional<std::string> job) { job_ = std::move(job); }
    // Every draw from now on holds chips of this job's quantity, settled
    // when the gang's records are delivered: accepted ones used, the rest
    // given back. The quantity is counted in the store alone, so such a
    // gang never programs from the reserve.
    void ForJob(std::string sha256) { jobSha256_ = std::move(sha256); }
    // A job names its own series.
    void SetSeries(std::string series) { series_ = std::move(series); }
    Result<std::size_t> HoldChips(std::size_t wanted) override;
    // Blocks kept drawn ahead per series; 0 keeps none. With a reserve, a
    // draw the store cannot serve takes the gang's blocks from it.
    void SetReserve(uint32_t blocks) { reserve_ = blocks; }
    // Draws held blocks until the reserve of blocks like these holds
    // reserve_ of them; how many it holds then.
    Result<std::size_t> TopUpReserve(uint32_t count, uint32_t step, uint32_t initial);
    // How to reach the store again after a lost connection (a failover):
    // a draw or a delivery that fails reconnects once, waiting at most
    // kReconnectWait, and tries again.
    void SetReopen(std::function<Result<store::ProductionStore>()> reopen) { reopen_ = std::move(reopen); }
    // Why the last draw came from the reserve and what is left, or empty.
    const std::string& ReserveNote() const { return reserveNote_; }

private:
    StationJournal& journal_;
    store::ProductionStore* store_;
    std::string series_;
    std::string station_;
    std::string storeKey_;
    std::optional<std::string> job_;
    std::optional<std::string> jobSha256_;
    int64_t held_ = 0;      // chips of the job's quantity held since the last Flush
    int64_t accepted_ = 0;  // of those, the ones a burner accepted
    Status SettleQuota();
    uint32_t reserve_ = 0;
    std::function<Result<store::ProductionStore>()> reopen_;
    std::unique_ptr<store::ProductionStore> reopened_;
    bool Reconnect();
    std::string reserveNote_;
    SerialBlock Like(uint32_t count, uint32_t step) const;
    Result<std::vector<SerialBlock>> FromReserve(const std::vector<SerialBlockRequest>& requests,
                                                 uint32_t count, uint32_t step, const std::string& why);
    // One store connection serves every member's thread, one at a time.
    std::mutex mutex_;
};

}  // namespace tovrin::production::journal
