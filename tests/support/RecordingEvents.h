#pragma once

#include <string>
#include <utility>
#include <vector>

#include "burner/LinkEvents.h"

namespace tovrin::burner {

// Keeps what the link told, both by kind and as the sequence of calls
// ("Progress 0 3", "Report ...", "DownloadFailed ...").
class RecordingEvents : public LinkEvents {
public:
    std::vector<std::string> calls;
    std::vector<std::string> reports;
    std::vector<std::pair<std::size_t, std::size_t>> progress;
    std::vector<std::string> notices;

    void ClearCalls() { calls.clear(); }

    void Progress(std::size_t done, std::size_t total) override;
    void Report(std::string_view text) override;
    void DownloadFailed(std::string_view notice) override;
};

}  // namespace tovrin::burner
