/*
 * Maps each exchange outcome to a log name, a message for a person and the key of the notice a
 * front end shows, all found by a linear search of one table. A value with no row falls back to
 * "?", "failed" or no notice. Explained builds on the message, adding the transport's reason only
 * for the four outcomes where the link itself failed.
 */
#include "burner/LinkResults.h"

#include <array>

namespace tovrin::burner {

namespace {

// Every word said about an outcome, in one row each.
struct OutcomeTexts {
    ExchangeOutcome outcome;
    std::string_view name;
    std::string_view message;
    std::string_view notice;  // empty: nothing to tell beyond the outcome itself
};

// One row per enumerator; an outcome with no row here gets the fallback texts below.
constexpr std::array<OutcomeTexts, 9> kOutcomeTexts{{
    {ExchangeOutcome::Completed, "Completed", "completed", {}},
    {ExchangeOutcome::NotConnected, "NotConnected", "the burner could not be opened", {}},
    {ExchangeOutcome::NoReply, "NoReply", "the burner did not answer in time", kBurnerDidNotAnswer},
    {ExchangeOutcome::Lost, "Lost", "the burner went away while it was answering", kUsbLostDuringDownload},
    {ExchangeOutcome::WriteFailed, "WriteFailed", "the request could not be sent", kUsbLostDuringDownload},
    {ExchangeOutcome::Refused, "Refused", "the burner kept refusing a packet", kBurnerKeptRefusing},
    {ExchangeOutcome::NothingSent, "NothingSent", "there was nothing to send", {}},
    {ExchangeOutcome::OutOfStep, "OutOfStep", "the burner answered another packet than the one sent",
     kBurnerOutOfStep},
    {ExchangeOutcome::ExtraReply, "ExtraReply", "the burner sent a reply that answers no packet",
     kBurnerOutOfStep},
}};

const OutcomeTexts* TextsOf(ExchangeOutcome outcome) {
    for (const OutcomeTexts& row : kOutcomeTexts)
        if (row.outcome == outcome) return &row;
    return nullptr;
}

}  // namespace

std::string_view OutcomeName(ExchangeOutcome outcome) {
    const OutcomeTexts* row = TextsOf(outcome);
    return row ? row->name : "?";
}

std::string OutcomeMessage(ExchangeOutcome outcome) {
    const OutcomeTexts* row = TextsOf(outcome);
    return row ? std::string(row->message) : "failed";
}

std::string OutcomeNotice(ExchangeOutcome outcome) {
    const OutcomeTexts* row = TextsOf(outcome);
    // The stored notice is a key that text::UserText renders in the user's language; Completed,
    // NotConnected and NothingSent have none and give an empty string.
    return row && !row->notice.empty() ? text::UserText(row->notice) : std::string();
}

std::string Explained(ExchangeOutcome outcome, std::string_view transportError) {
    std::string text = OutcomeMessage(outcome);
    const bool transportFailed = outcome == ExchangeOutcome::NoReply || outcome == ExchangeOutcome::Lost ||
                                 outcome == ExchangeOutcome::WriteFailed ||
                                 outcome == ExchangeOutcome::NotConnected;
    // Example: NoReply with the error "timed out" gives "the burner did not answer in time (timed
    // out)"; an empty error adds nothing.
    if (transportFailed && !transportError.empty()) text += " (" + std::string(transportError) + ")";
    return text;
}

}  // namespace tovrin::burner
