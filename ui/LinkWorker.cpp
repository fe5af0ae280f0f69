/*
 * Runs each exchange to its end on the worker's thread. It emits the exchange's result first and
 * ExchangeEnded last, so the window sees the result before it counts the exchange as done.
 */
#include "ui/LinkWorker.h"

namespace tovrin::ui {

LinkWorker::LinkWorker(easypod::HidTransport& transport) : link_(transport, events_) {}

void LinkWorker::Probe() {
    const burner::Presence presence = link_.ProbeNow();
    emit Probed(presence);
    emit ExchangeEnded();
}

void LinkWorker::Download(const burner::DownloadJob& job) {
    // Cleared first, so that a notice from an earlier failed download never rides along with this
    // one's outcome.
    notice_.clear();
    const burner::DownloadOutcome outcome = link_.Download(job);
    emit DownloadEnded(outcome, notice_);
    emit ExchangeEnded();
}

void LinkWorker::ReadChipChecksum() {
    (void)link_.ReadChipChecksum();  // its text arrives through Report
    emit ExchangeEnded();
}

}  // namespace tovrin::ui
