#include "burner/LinkResults.h"

namespace tovrin::burner {

std::string OutcomeMessage(ExchangeOutcome outcome) {
    switch (outcome) {
        case ExchangeOutcome::Completed:
            return "completed";
        case ExchangeOutcome::NotConnected:
            return "the burner could not be opened";
        case ExchangeOutcome::NoReply:
            return "the burner did not answer in time";
        case ExchangeOutcome::Lost:
            return "the burner went away while it was answering";
        case ExchangeOutcome::WriteFailed:
            return "the request could not be sent";
        case ExchangeOutcome::Refused:
            return "the burner kept refusing a packet";
        case ExchangeOutcome::NothingSent:
            return "there was nothing to send";
        case ExchangeOutcome::OutOfStep:
            return "the burner answered another packet than the one sent";
        case ExchangeOutcome::ExtraReply:
            return "the burner sent a reply that answers no packet";
    }
    return "failed";
}

std::string Explained(ExchangeOutcome outcome, std::string_view transportError) {
    std::string text = OutcomeMessage(outcome);
    const bool transportFailed = outcome == ExchangeOutcome::NoReply || outcome == ExchangeOutcome::Lost ||
                                 outcome == ExchangeOutcome::WriteFailed ||
                                 outcome == ExchangeOutcome::NotConnected;
    if (transportFailed && !transportError.empty()) text += " (" + std::string(transportError) + ")";
    return text;
}

}  // namespace tovrin::burner
