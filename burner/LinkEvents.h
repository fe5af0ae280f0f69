#pragma once

#include <cstddef>
#include <string_view>

namespace tovrin::burner {

// What the link tells while it works, about the burner only. Every handler
// does nothing by default, so a front end overrides what it shows. Handlers
// run on the thread that called the link.
class LinkEvents {
public:
    virtual ~LinkEvents() = default;

    // Image packets: before image packet `done` is sent, with the image's
    // packet count as total. done + 1 == total is the last image packet; the
    // test-pattern packets that follow give no progress.
    virtual void Progress(std::size_t /*done*/, std::size_t /*total*/) {}
    // A report for the StatusLog, with the end-of-line flag (UTF-8).
    virtual void Report(std::string_view /*text*/) {}
    // A download failed on the way, with the notice a front end shows for
    // it (the system's own text, in the user's language). A burner that
    // could not be opened gets none: the outcome says so.
    virtual void DownloadFailed(std::string_view /*notice*/) {}
};

}  // namespace tovrin::burner
