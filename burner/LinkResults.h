#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "burner/Protocol.h"
#include "platform/text/UserText.h"

namespace tovrin::burner {

// How an exchange with the burner ended.
enum class ExchangeOutcome {
    Completed,     // reply decoded; for a download, every packet accepted once and in order
    NotConnected,  // ConnectPOD failed: nothing sent
    NoReply,       // the reply did not arrive in time
    Lost,          // the link broke while waiting for the reply: the burner went away
    WriteFailed,   // the request or a download packet could not be sent
    Refused,       // the burner kept refusing a download packet
    NothingSent,   // a download with nothing to send
    OutOfStep,     // a reply answered another packet than the one just sent
    ExtraReply,    // a reply came that answers no request: the burner answered twice
};

// The notices a front end shows for a failed download.
inline constexpr std::string_view kUsbLostDuringDownload =
    TOVRIN_TEXT("Tovrin", "下载过程中USB断开，请重新下载... ...");
inline constexpr std::string_view kBurnerDidNotAnswer =
    TOVRIN_TEXT("Tovrin", "烧录器没有应答，请重新下载... ...");
inline constexpr std::string_view kBurnerKeptRefusing =
    TOVRIN_TEXT("Tovrin", "烧录器多次拒收数据包，请重新下载... ...");
inline constexpr std::string_view kBurnerOutOfStep =
    TOVRIN_TEXT("Tovrin", "烧录器应答错乱，请重新下载... ...");

// The outcome's name as logs and tests write it ("Completed").
std::string_view OutcomeName(ExchangeOutcome outcome);
// Why an exchange ended so, in words for a person; for a failure on the way
// the transport's own reason follows in brackets.
std::string OutcomeMessage(ExchangeOutcome outcome);
std::string Explained(ExchangeOutcome outcome, std::string_view transportError);
// The notice shown when a download ends so, in the user's language; empty
// for success and for a burner that could not be opened or was sent nothing.
std::string OutcomeNotice(ExchangeOutcome outcome);

// What one probe found.
struct Presence {
    bool present = false;
    // Presence differs from the probe before (the first probe that finds a
    // burner is a change).
    bool changed = false;
    // ConnectPOD's result: easypod::kPodAccessDenied means a burner is
    // attached whose node this user may not open.
    uint32_t connectResult = 0;
    std::string error;  // the transport's reason when the probe failed
    // Read when the burner is newly found; a burner still present keeps what
    // was read then.
    std::optional<std::string> firmware;  // the burner's own 8-bit text
    std::optional<uint32_t> burnerId;
    std::optional<ExchangeOutcome> firmwareOutcome;
    std::optional<ExchangeOutcome> idOutcome;
};

// The chip-checksum read-back.
struct ChecksumReading {
    ExchangeOutcome outcome = ExchangeOutcome::NotConnected;
    std::optional<ChipChecksumReply> reply;  // only when Completed
    std::string error;                       // the transport's reason
};

// How a download ended.
struct DownloadOutcome {
    ExchangeOutcome outcome = ExchangeOutcome::NothingSent;
    std::size_t packets = 0;   // packets the job holds
    std::size_t accepted = 0;  // packets the burner took (a resent packet counts once)
    std::size_t resends = 0;   // refused packets sent again
    std::string reason;        // Explained(outcome, transport error)

    bool Succeeded() const { return outcome == ExchangeOutcome::Completed; }
};

}  // namespace tovrin::burner
