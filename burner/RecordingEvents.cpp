/*
 * Records each link event twice. One copy is a "Name argument" line in calls, which keeps the
 * order of all events; the other goes into a list for that event's kind, holding the values as
 * they were passed. OutcomeName gives the word written for DownloadEnded lines.
 */
#include "burner/RecordingEvents.h"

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

std::string_view OutcomeName(ExchangeOutcome outcome) {
    // Every enumerator has a case, so only a value outside the enum reaches the "?" below.
    switch (outcome) {
        case ExchangeOutcome::Completed:
            return "Completed";
        case ExchangeOutcome::NotConnected:
            return "NotConnected";
        case ExchangeOutcome::NoReply:
            return "NoReply";
        case ExchangeOutcome::Lost:
            return "Lost";
        case ExchangeOutcome::WriteFailed:
            return "WriteFailed";
        case ExchangeOutcome::Refused:
            return "Refused";
        case ExchangeOutcome::NothingSent:
            return "NothingSent";
        case ExchangeOutcome::OutOfStep:
            return "OutOfStep";
        case ExchangeOutcome::ExtraReply:
            return "ExtraReply";
    }
    return "?";
}

void RecordingEvents::PresenceChanged(const Presence& presence) {
    // Only presence or absence goes into the line; the whole Presence is kept in presences.
    calls.push_back(Call("PresenceChanged", presence.present ? "present" : "absent"));
    presences.push_back(presence);
}

void RecordingEvents::Progress(std::size_t done, std::size_t total) {
    // Example: done 0 of total 3 records the line "Progress 0 3" and the pair (0, 3).
    calls.push_back(Call("Progress", std::to_string(done) + " " + std::to_string(total)));
    progress.emplace_back(done, total);
}

void RecordingEvents::Report(std::string_view text) {
    calls.push_back(Call("Report", text));
    reports.emplace_back(text);
}

void RecordingEvents::DownloadEnded(const DownloadOutcome& outcome) {
    calls.push_back(Call("DownloadEnded", OutcomeName(outcome.outcome)));
    downloads.push_back(outcome);
}

}  // namespace tovrin::burner
