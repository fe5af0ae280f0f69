#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "burner/DownloadJob.h"
#include "burner/LinkEvents.h"
#include "burner/LinkResults.h"
#include "burner/Protocol.h"
#include "platform/easypod/EasyPod.h"
#include "platform/text/UserText.h"

namespace tovrin::burner {

// A refused packet goes out again at most this many times; past that the
// burner is taken to be unwilling and the download ends.
inline constexpr int kMaxPacketResends = 8;

// After the last acknowledgement the link listens this long: a reply then
// means replies and packets were out of step, and the download is not
// counted as done. A reply left over by such a stream follows the last one
// within a frame or two; listening longer would cost each download more.
inline constexpr std::chrono::milliseconds kQuietAfterLastAck{5};
// A burner that does not echo cannot show which packet a reply answers: a
// stale copy of an acknowledgement, followed by the real refusal, reads as
// success unless the link is still listening when the refusal comes. Such a
// burner's download pays this longer wait once, after its last packet.
inline constexpr std::chrono::milliseconds kQuietAfterUnechoedAck{30};

inline constexpr std::string_view kConnectedText = TOVRIN_TEXT("Tovrin", "已连接");
inline constexpr std::string_view kNotConnectedText = TOVRIN_TEXT("Tovrin", "未连接");
inline constexpr std::string_view kNoBurnerConnected = "No Burner Connected!";
inline constexpr std::string_view kDownloadSucceeded = TOVRIN_TEXT("Tovrin", "\r\n下载成功!");

// The burner link: presence probe and exchanges with one burner. Every call
// opens the device, exchanges and closes it again. Calls block until the
// exchange ends; the link is used by one thread at a time (a front end's
// worker, or the command line's own thread), and its events run there.
class BurnerLink {
public:
    explicit BurnerLink(easypod::HidTransport& transport);
    BurnerLink(easypod::HidTransport& transport, LinkEvents& events);
    // Its events may be its own default ones: not to be copied.
    BurnerLink(const BurnerLink&) = delete;
    BurnerLink& operator=(const BurnerLink&) = delete;

    // One presence probe. A newly found burner is asked for its firmware
    // version and identity (the identity's report goes to Report); a burner
    // that went away gets the report kNoBurnerConnected.
    Presence ProbeNow();
    bool Present() const { return presence_.present; }

    // The download of the job, acknowledged packet by packet. Succeeds only
    // when every packet was accepted once and in order: replies that echo
    // the packet's address and length must keep doing so, a reply waiting
    // before a packet goes out or arriving in the quiet interval after the
    // last acknowledgement fails the download, and no reply is thrown away
    // unread. A failed download's notice goes to DownloadFailed.
    DownloadOutcome Download(const DownloadJob& job);

    // The chip-checksum read-back; its text goes to Report.
    ChecksumReading ReadChipChecksum();

    // Why the latest exchange failed, in the transport's words.
    std::string LastError() const { return record_.LastError(); }
    // The request or reply the latest exchange left in the buffer.
    const BurnerPacket& Packet() const { return packet_; }

    // How long the link listens after the last acknowledgement of a burner
    // that echoes; one that does not gets at least kQuietAfterUnechoedAck
    // (benchmarks measure the cost; zero turns the check off for both).
    void SetQuietInterval(std::chrono::milliseconds interval) { quietInterval_ = interval; }

private:
    // One fixed request on an open device.
    ExchangeOutcome RunFixedRequest(uint8_t code);
    ExchangeOutcome RunDownload(const DownloadJob& job, DownloadOutcome& outcome);
    ExchangeOutcome ReadReply(std::size_t length);
    // Starts the frame: zeroes the buffer, start byte and code, opens the device.
    bool OpenExchange(uint8_t code);

    easypod::PodRecord record_;
    LinkEvents defaultEvents_;
    LinkEvents& events_;
    BurnerPacket packet_{};
    Presence presence_;
    std::chrono::milliseconds quietInterval_ = kQuietAfterLastAck;
    // Filled by the fixed requests of the latest probe.
    std::optional<std::string> firmware_;
    std::optional<uint32_t> burnerId_;
    std::optional<ChipChecksumReply> chipChecksum_;
};

}  // namespace tovrin::burner
