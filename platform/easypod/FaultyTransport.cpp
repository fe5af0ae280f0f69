/*
 * Wraps another HidTransport and bends its traffic to a FaultPlan. Writes and reads still go to
 * the inner transport, but they may fail as if the device were unplugged, wait for simulated bus
 * slots, arrive too late, come back as noise, or be followed by a queued copy. written_ and
 * delivered_ count successful passes and drive the plan's thresholds. Writes and reads share
 * slotEnd_, so they compete for the same simulated bus time. ownError_ holds a failure made up
 * here; each call clears it, and LastError falls back to the inner transport's message.
 */
#include "platform/easypod/FaultyTransport.h"

#include <thread>

namespace tovrin::easypod {

namespace {

constexpr std::string_view kUnpluggedText = "the burner was unplugged";

}  // namespace

FaultyTransport::FaultyTransport(HidTransport& inner, FaultPlan plan)
    : inner_(inner), plan_(plan), noise_(plan.garbageSeed == 0 ? 1 : plan.garbageSeed) {}

void FaultyTransport::Unplug() {
    plan_.unplugged = true;
    // Closing the inner transport drops the real connection, so after PlugIn the caller must Open
    // again.
    inner_.Close();
}

void FaultyTransport::PlugIn() {
    plan_.unplugged = false;
    // written_ is not reset, so the threshold must be cleared or the next write would unplug at
    // once.
    plan_.unplugAfterWrites.reset();
}

HidOpenStatus FaultyTransport::Open(const HidDeviceMatch& match) {
    ownError_.clear();
    // The threshold is checked on open too, so once it is reached the device cannot be reopened.
    if (plan_.unplugAfterWrites && written_ >= *plan_.unplugAfterWrites) plan_.unplugged = true;
    if (plan_.unplugged) {
        ownError_ = kUnpluggedText;
        return HidOpenStatus::NotFound;
    }
    return inner_.Open(match);
}

bool FaultyTransport::WriteReport(const HidReport& report, std::chrono::milliseconds timeout) {
    ownError_.clear();
    // With unplugAfterWrites 3, writes one to three go through and the fourth unplugs and fails.
    if (plan_.unplugAfterWrites && written_ >= *plan_.unplugAfterWrites) Unplug();
    if (plan_.unplugged) {
        ownError_ = kUnpluggedText;
        return false;
    }
    WaitOneSlot();
    if (!inner_.WriteReport(report, timeout)) return false;
    // Only writes that the inner transport accepted count toward unplugAfterWrites.
    ++written_;
    return true;
}

HidReadStatus FaultyTransport::ReadReport(HidReport& report, std::chrono::milliseconds timeout) {
    ownError_.clear();
    if (plan_.unplugged) {
        ownError_ = kUnpluggedText;
        return HidReadStatus::Failed;
    }
    const auto start = std::chrono::steady_clock::now();
    // A copy that arrived before the reply now waiting is read first.
    if (auto copy = TakeDuplicate(start)) {
        report = *copy;
        return HidReadStatus::Received;
    }
    const HidReadStatus status = inner_.ReadReport(report, timeout);
    if (status == HidReadStatus::TimedOut) {
        // A copy that falls due within the reader's wait is delivered in place of the time-out.
        if (auto copy = TakeDuplicate(start + timeout)) {
            report = *copy;
            return HidReadStatus::Received;
        }
    }
    if (status != HidReadStatus::Received) return status;
    // A late reply is consumed here and never seen: it arrives after the
    // reader gave up, and the connection is closed before it could matter.
    if (plan_.lateAfterReads && delivered_ >= *plan_.lateAfterReads) {
        ownError_ = "no reply within " + std::to_string(timeout.count()) + " ms";
        return HidReadStatus::TimedOut;
    }
    const auto arrival = TakeSlot();
    // Example: with a 5 ms time-out and a slot ending 6 ms after start, the reader waits 5 ms and
    // gets a time-out, and the inner reply is dropped.
    if (arrival - start > timeout) {
        std::this_thread::sleep_until(start + timeout);
        ownError_ = "no reply within " + std::to_string(timeout.count()) + " ms";
        return HidReadStatus::TimedOut;
    }
    std::this_thread::sleep_until(arrival);
    if (plan_.garbageAfterReads && delivered_ >= *plan_.garbageAfterReads) {
        for (auto& byte : report) byte = static_cast<uint8_t>(NextNoise());
    }
    ++delivered_;
    if (plan_.doubleReplies)
        duplicates_.push_back({report, std::chrono::steady_clock::now() + plan_.duplicateDelay});
    return HidReadStatus::Received;
}

std::optional<HidReport> FaultyTransport::TakeDuplicate(std::chrono::steady_clock::time_point by) {
    // Copies queue in order of their due times, so only the front one needs checking.
    if (duplicates_.empty() || duplicates_.front().due > by) return std::nullopt;
    std::this_thread::sleep_until(duplicates_.front().due);
    const HidReport copy = duplicates_.front().report;
    duplicates_.pop_front();
    return copy;
}

void FaultyTransport::Close() {
    // Queued copies are dropped so that a new connection never sees replies meant for an old one.
    duplicates_.clear();
    inner_.Close();
}

std::string FaultyTransport::LastError() const {
    return ownError_.empty() ? inner_.LastError() : ownError_;
}

std::size_t FaultyTransport::DiscardWaitingReports() {
    if (plan_.unplugged) return 0;
    std::size_t discarded = 0;
    while (TakeDuplicate(std::chrono::steady_clock::now())) ++discarded;
    return discarded + inner_.DiscardWaitingReports();
}

std::chrono::steady_clock::time_point FaultyTransport::TakeSlot() {
    const auto now = std::chrono::steady_clock::now();
    if (plan_.latencyPerReport.count() <= 0) return now;
    // Back-to-back reports take the next slot; after a pause the bus starts afresh.
    slotEnd_ = (now - slotEnd_ < plan_.latencyPerReport ? slotEnd_ : now) + plan_.latencyPerReport;
    return slotEnd_;
}

void FaultyTransport::WaitOneSlot() {
    std::this_thread::sleep_until(TakeSlot());
}

uint32_t FaultyTransport::NextNoise() {
    // xorshift32: reproducible noise for a given seed.
    noise_ ^= noise_ << 13;
    noise_ ^= noise_ >> 17;
    noise_ ^= noise_ << 5;
    return noise_;
}

}  // namespace tovrin::easypod
