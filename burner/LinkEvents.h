#pragma once

#include <cstddef>
#include <string_view>

#include "burner/LinkResults.h"

namespace tovrin::burner {

// What the link tells while it works, about the burner only. Every handler
// does nothing by default, so a front end overrides what it shows. Handlers
// run on the thread that called the link.
class LinkEvents {
public:
    virtual ~LinkEvents() = default;

    // A probe found the burner come or go (after the firmware-version and
    // identity requests of a newly found burner).
    virtual void PresenceChanged(const Presence& /*presence*/) {}
    // Image packets: before image packet `done` is sent, with the image's
    // packet count as total. done + 1 == total is the last image packet; the
    // test-pattern packets that follow give no progress.
    virtual void Progress(std::size_t /*done*/, std::size_t /*total*/) {}
    // A report for the StatusLog, with the end-of-line flag (UTF-8).
    virtual void Report(std::string_view /*text*/) {}
    // A download ended (after its Report of success, if it succeeded).
    virtual void DownloadEnded(const DownloadOutcome& /*outcome*/) {}
};

}  // namespace tovrin::burner
