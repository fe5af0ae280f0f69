/*
 * A LinkEvents double that stores each callback's argument in a list of its own kind. It also
 * appends a one-line text of the call to calls, so tests can check both contents and order.
 */
#include "tests/support/RecordingEvents.h"

namespace tovrin::burner {

namespace {

// "Name argument", appended piecewise (GCC 12 misreads "literal" + string as overlapping copies).
std::string Call(std::string_view name, std::string_view argument) {
    std::string call;
    call.reserve(name.size() + 1 + argument.size());
    call.append(name).append(" ").append(argument);
    return call;
}

}  // namespace

void RecordingEvents::Progress(std::size_t done, std::size_t total) {
    // Progress with done 0 and total 3 records "Progress 0 3".
    calls.push_back(Call("Progress", std::to_string(done) + " " + std::to_string(total)));
    progress.emplace_back(done, total);
}

void RecordingEvents::Report(std::string_view text) {
    calls.push_back(Call("Report", text));
    reports.emplace_back(text);
}

void RecordingEvents::DownloadFailed(std::string_view notice) {
    calls.push_back(Call("DownloadFailed", notice));
    notices.emplace_back(notice);
}

}  // namespace tovrin::burner
