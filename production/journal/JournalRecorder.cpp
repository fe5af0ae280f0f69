#include "production/journal/JournalRecorder.h"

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

SerialBlock JournalRecorder::Like(uint32_t count, uint32_t step) const {
    SerialBlock like;
    like.series = series_;
    like.station = station_;
    like.count = count;
    like.step = step;
    return like;
}

Result<std::vector<SerialBlock>> JournalRecorder::FromReserve(const std::vector<SerialBlockRequest>& requests,
                                                              uint32_t count, uint32_t step,
                                                              const std::string& why) {
    auto taken = journal_.TakeReserve(storeKey_, Like(count, step), requests.size());
    if (!taken) return Error{why + ", and " + taken.error().message};
    for (std::size_t i = 0; i < taken->size(); ++i) {
        (*taken)[i].burner = requests[i].burner;
        (*taken)[i].burnerId = requests[i].burnerId;
    }
    auto left = journal_.ReserveLeft(storeKey_, Like(count, step));
    reserveNote_ = why + "; programming from this station's reserve of series " + series_ + " (" +
                   std::to_string(left ? *left : 0) + " block(s) left after this gang)";
    return taken;
}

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
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
}

Result<std::vector<SerialBlock>> JournalRecorder::DrawBlocks(const std::vector<SerialBlockRequest>& requests,
                                                             uint32_t count, uint32_t step,
                                                             uint32_t initial) {
    std::lock_guard lock(mutex_);
    reserveNote_.clear();
    if (!store_) {
        if (reserve_ == 0) return Error{"the store cannot be reached"};
        return FromReserve(requests, count, step, "the store " + storeKey_ + " cannot be reached");
    }
    const store::DrawRequest request{series_, initial, count, step, station_, requests};
    auto drawn = store_->DrawBlocks(request);
    // Blocks a lost draw may have committed stay reserved, never handed out.
    if (!drawn && Reconnect()) drawn = store_->DrawBlocks(request);
    if (drawn || reserve_ == 0) return drawn;
    return FromReserve(requests, count, step, drawn.error().message);
}

Result<std::size_t> JournalRecorder::TopUpReserve(uint32_t count, uint32_t step, uint32_t initial) {
    std::lock_guard lock(mutex_);
    auto have = journal_.ReserveLeft(storeKey_, Like(count, step));
    if (!have) return have.error();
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

Status JournalRecorder::Begin(const OperationRecord& entry) {
    OperationRecord started = entry;
    started.station = station_;
    return journal_.Begin(started, storeKey_, job_);
}

Status JournalRecorder::Record(const OperationRecord& record, const std::optional<SerialBlock>& block) {
    OperationRecord ended = record;
    ended.station = station_;
    ended.blockId = block ? std::optional<int64_t>(block->id) : std::nullopt;
    return journal_.End(ended, storeKey_);
}

Status JournalRecorder::Flush() {
    std::lock_guard lock(mutex_);
    if (!store_) return Status::Ok();  // the records wait in the journal; the caller says so
    auto delivered = DeliverWaiting(journal_, *store_, storeKey_, station_);
    if (!delivered && Reconnect()) delivered = DeliverWaiting(journal_, *store_, storeKey_, station_);
    if (!delivered)
        return Error{delivered.error().message + "; every record stays in the station journal " +
                     journal_.Path().string() + " (tovrin-cli store sync delivers them)"};
    if (delivered->refused.empty()) return Status::Ok();
    std::string text = DescribeDelivery(*delivered, journal_.Path().string());
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return Error{text};
}

std::string JournalRecorder::Name() const {
    return store_ ? store_->Display() : storeKey_;
}

}  // namespace tovrin::production::journal
