#pragma once

#include <string>
#include <utility>
#include <vector>

#include "burner/LinkEvents.h"

namespace tovrin::burner {

// Keeps what the link told, both by kind and as the sequence of calls
// ("Progress 0 3", "Report ...", "DownloadEnded Completed"), for tests and
// for front ends that print afterwards.
class RecordingEvents : public LinkEvents {
public:
    std::vector<std::string> calls;
    std::vector<std::string> reports;
    std::vector<Presence> presences;
    std::vector<std::pair<std::size_t, std::size_t>> progress;
    std::vector<DownloadOutcome> downloads;

    void ClearCalls() { calls.clear(); }

    void PresenceChanged(const Presence& presence) override;
    void Progress(std::size_t done, std::size_t total) override;
    void Report(std::string_view text) override;
    void DownloadEnded(const DownloadOutcome& outcome) override;
};

// The outcome's name as RecordingEvents writes it ("Completed").
std::string_view OutcomeName(ExchangeOutcome outcome);

}  // namespace tovrin::burner
