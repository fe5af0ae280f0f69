/*
 * Serial blocks and records for one gang go through here. Draws come from the store, or from the
 * station's reserve in the journal when the store fails and the gang runs for no job. Each entry
 * is journaled on Begin and each outcome on Record, and Flush hands the journal's waiting records
 * to the store and then settles the job's quantity. Draws, holds, top-ups and Flush are serialized
 * on mutex_, and a failed store call reconnects once through the reopen function before it counts
 * as failed.
 */
#include "production/journal/JournalRecorder.h"

#include <algorithm>
#include <thread>

#include "production/journal/Delivery.h"
#include "production/store/ProductionStore.h"

namespace tovrin::production::journal {

JournalRecorder::JournalRecorder(StationJournal& journal, store::ProductionStore* store, std::string storeKey,
                                 std::string series, std::string station)
    : journal_(journal),
      store_(store),
      series_(std::move(series)),
      station_(std::move(station)),
      storeKey_(std::move(storeKey)) {}

// The template a reserve query matches on: only blocks of this series, station, count and step
// serve the gang.
SerialBlock JournalRecorder::Like(uint32_t count, uint32_t step) const {
    SerialBlock like;
    like.series = series_;
    like.station = station_;
    like.count = count;
    like.step = step;
    return like;
}

// Takes one block per request, handing them out in request order, so requests[i] gets block i. If
// the reserve falls short, the error joins why to it, e.g. "the store X cannot be reached, and
// this station's reserve of series S holds 2 block(s)…".
Result<std::vector<SerialBlock>> JournalRecorder::FromReserve(const std::vector<SerialBlockRequest>& requests,
                                                              uint32_t count, uint32_t step,
                                                              const std::string& why) {
    auto taken = journal_.TakeReserve(storeKey_, Like(count, step), requests.size());
    if (!taken) return Error{why + ", and " + taken.error().message};
    for (std::size_t i = 0; i < taken->size(); ++i) {
        (*taken)[i].burner = requests[i].burner;
        (*taken)[i].burnerId = requests[i].burnerId;
    }
    // If the count fails, the note shows 0 left rather than failing a draw that already succeeded.
    auto left = journal_.ReserveLeft(storeKey_, Like(count, step));
    reserveNote_ = why + "; programming from this station's reserve of series " + series_ + " (" +
                   std::to_string(left ? *left : 0) + " block(s) left after this gang)";
    return taken;
}

// Only a recorder that was built with a store and given a reopen function can reconnect. The
// caller holds mutex_, so no member's thread uses store_ while it is swapped. A new store replaces
// reopened_, and store_ then points at it.
bool JournalRecorder::Reconnect() {
    if (!reopen_ || !store_) return false;
    const auto until = std::chrono::steady_clock::now() + kReconnectWait;
    for (;;) {
        auto store = reopen_();
        if (store) {
            reopened_ = std::make_unique<store::ProductionStore>(std::move(*store));
            store_ = reopened_.get();
            return true;
        }
        // Retries every 250 ms until kReconnectWait has passed since the first try.
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
}

Result<std::vector<SerialBlock>> JournalRecorder::DrawBlocks(const std::vector<SerialBlockRequest>& requests,
                                                             uint32_t count, uint32_t step,
                                                             uint32_t initial) {
    std::lock_guard lock(mutex_);
    // Cleared first so that ReserveNote describes only this draw.
    reserveNote_.clear();
    if (!store_) {
        // A job's quantity is counted only in the store, so a job gang fails here instead of
        // programming from the reserve.
        if (reserve_ == 0 || jobSha256_) return Error{"the store " + storeKey_ + " cannot be reached"};
        return FromReserve(requests, count, step, "the store " + storeKey_ + " cannot be reached");
    }
    store::DrawRequest request{series_, initial, count, step, station_, requests};
    request.jobSha256 = jobSha256_;
    auto drawn = store_->DrawBlocks(request);
    // Blocks a lost draw may have committed stay reserved, never handed out.
    if (!drawn && Reconnect()) drawn = store_->DrawBlocks(request);
    // For a job, the store's draw also holds one chip per block, and Flush later settles them.
    if (drawn && jobSha256_) held_ += static_cast<int64_t>(drawn->size());
    // A failed draw falls back to the reserve only when there is no job and the reserve is not 0.
    if (drawn || reserve_ == 0 || jobSha256_) return drawn;
    return FromReserve(requests, count, step, drawn.error().message);
}

Result<std::size_t> JournalRecorder::HoldChips(std::size_t wanted) {
    // Without a job, nothing is counted and every wanted chip is granted without touching the
    // store.
    if (!jobSha256_ || wanted == 0) return wanted;
    std::lock_guard lock(mutex_);
    if (!store_)
        return Error{"the store " + storeKey_ + " cannot be reached, and it counts the job's quantity"};
    auto held = store_->HoldQuota(*jobSha256_, static_cast<int64_t>(wanted));
    if (!held && Reconnect()) held = store_->HoldQuota(*jobSha256_, static_cast<int64_t>(wanted));
    if (!held) return held.error();
    held_ += *held;
    // The store may hold fewer than wanted; 0 means the quantity is used up.
    return static_cast<std::size_t>(*held);
}

Result<std::size_t> JournalRecorder::TopUpReserve(uint32_t count, uint32_t step, uint32_t initial) {
    std::lock_guard lock(mutex_);
    auto have = journal_.ReserveLeft(storeKey_, Like(count, step));
    if (!have) return have.error();
    // With no store, the reserve keeps what it has. With reserve_ 5 and 2 held, 3 blocks are drawn
    // below and 5 is returned.
    if (*have >= reserve_ || !store_) return *have;
    store::DrawRequest request{series_, initial, count, step, station_, {}};
    request.burners.assign(reserve_ - *have, SerialBlockRequest{"reserve", std::nullopt});
    request.state = std::string(kBlockHeld);
    auto drawn = store_->DrawBlocks(request);
    if (!drawn) return Error{"--reserve " + std::to_string(reserve_) + ": " + drawn.error().message};
    // Held in the store from here on; a crash before the journal has them
    // leaves them held and unused, never handed out twice.
    if (Status kept = journal_.AddReserve(storeKey_, *drawn); !kept) return kept.error();
    return static_cast<std::size_t>(reserve_);
}

Status JournalRecorder::Begin(std::span<const OperationRecord> entries) {
    if (entries.empty()) return Status::Ok();
    std::vector<OperationRecord> started(entries.begin(), entries.end());
    for (OperationRecord& entry : started) entry.station = station_;
    // A gang's entries share their facts, the job among them.
    const auto& job = started.front().job;
    // The first entry's job name wins, and job_ is used only when that entry names none.
    return journal_.Begin(started, storeKey_, job ? std::optional(job->name) : job_);
}

Status JournalRecorder::Record(const OperationRecord& record, const std::optional<SerialBlock>& block) {
    OperationRecord ended = record;
    ended.station = station_;
    ended.blockId = block ? std::optional<int64_t>(block->id) : std::nullopt;
    Status kept = journal_.End(ended, storeKey_);
    // Only a burner that was sent the image can have ended ok.
    if (kept && jobSha256_ && record.ok && record.operation == "download") {
        std::lock_guard lock(mutex_);
        ++accepted_;
    }
    return kept;
}

// Gives back what the gang held of the job's quantity and did not use. A
// station that dies first leaves its chips held: the quantity is then
// undercounted, never passed.
Status JournalRecorder::SettleQuota() {
    if (!jobSha256_ || held_ == 0) return Status::Ok();
    // Held 8 and accepted 6 records 6 as used and gives 2 back. accepted_ is capped at held_.
    const store::QuotaSettlement quota{*jobSha256_, held_, std::min(accepted_, held_)};
    Status settled = store_->RecordOutcomes({}, quota);
    if (!settled && Reconnect()) settled = store_->RecordOutcomes({}, quota);
    // The counters reset only on success, so a failed settlement is tried again at the next Flush.
    if (settled) held_ = accepted_ = 0;
    return settled;
}

Status JournalRecorder::Flush() {
    std::lock_guard lock(mutex_);
    if (!store_) return Status::Ok();  // the records wait in the journal; the caller says so
    auto delivered = DeliverWaiting(journal_, *store_, storeKey_, station_);
    if (!delivered && Reconnect()) delivered = DeliverWaiting(journal_, *store_, storeKey_, station_);
    if (!delivered)
        return Error{delivered.error().message + "; every record stays in the station journal " +
                     journal_.Path().string() + " (tovrin-cli store sync delivers them)"};
    // Settles only after delivery, so the accepted count matches records the store has taken.
    if (Status settled = SettleQuota(); !settled) return settled;
    if (delivered->refused.empty()) return Status::Ok();
    std::string text = DescribeDelivery(*delivered, journal_.Path().string());
    // The description ends in a newline that an error message does not carry.
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return Error{text};
}

std::string JournalRecorder::Name() const {
    return store_ ? store_->Display() : storeKey_;
}

}  // namespace tovrin::production::journal
