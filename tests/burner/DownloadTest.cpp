/*
 * Exercises BurnerLink::Download, mostly against LinkFixture's simulated firmware and its request
 * log, and in the later tests against scripted transports whose replies are shaped per request.
 * The early tests fix the packet format: image packets come first, then the whole 32-byte packets
 * of each pattern. Addresses run on by 32 and wrap in 16 bits, an end mark sits on the last image
 * packet, and a CRC-16 covers all but the last two bytes. Later tests cover progress, bounded
 * resends, mid-download faults, and replies that are missing, garbled, doubled, stale or late,
 * none of which may count as a completed download.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <deque>

#include "platform/crc/Crc16.h"
#include "platform/text/LittleEndian.h"
#include "tests/burner/LinkFixture.h"
#include "tests/burner/ScriptedTransport.h"

namespace tovrin::burner::testing {
namespace {

class DownloadTest : public LinkFixture {};

// One layout case: the three input sizes, the data length of the last image packet, and the total
// number of packets expected.
struct PacketPlan {
    std::size_t imageBytes;
    std::size_t patternBytes;
    std::size_t pattern2Bytes;
    std::size_t lastImageLength;
    std::size_t packets;
};

TEST_F(DownloadTest, PacketsCarryImageThenPatternsWithRunningAddresses) {
    // Worked example for the first plan: 2128 bytes make 66 full packets and one of 16; 592
    // pattern bytes make 18 whole packets, with the last 16 bytes dropped. In the fourth plan, 100
    // bytes give 3 packets carrying 96 bytes.
    const PacketPlan plans[] = {
        {2128, 592, 1280, 16, 67 + 18 + 40},  // the demo chip: 592 bytes give 18 packets, 1280 give 40
        {96, 0, 0, 32, 3},                    // a multiple of 32: last image packet full, end mark at 39
        {112, 0, 1280, 16, 4 + 40},           // 32k + 16: a 26-byte last image packet
        {32, 100, 0, 32, 1 + 3},
        {80, 0, 0, 16, 3},
    };
    for (const auto& plan : plans) {
        SCOPED_TRACE(plan.imageBytes);
        // The fixture's log keeps every request, so it is cleared for each plan before Requests
        // reads it.
        requestLog.clear();
        image = Bytes(plan.imageBytes, 1);
        pattern = Bytes(plan.patternBytes, 2);
        pattern2 = Bytes(plan.pattern2Bytes, 3);
        Download();
        ASSERT_EQ(outcome.outcome, ExchangeOutcome::Completed);
        EXPECT_EQ(outcome.packets, plan.packets);
        EXPECT_EQ(outcome.accepted, plan.packets);
        EXPECT_EQ(events.reports.back(), kDownloadSucceeded);

        const auto packets = Requests(CMD_DOWNLOAD);
        ASSERT_EQ(packets.size(), plan.packets);
        // Ceiling division: 80 bytes give (80 + 31) / 32 = 3 image packets.
        const std::size_t imagePackets = (plan.imageBytes + 31) / 32;
        std::vector<uint8_t> sent;
        for (std::size_t i = 0; i < packets.size(); ++i) {
            const auto& p = packets[i];
            const bool lastImage = i + 1 == imagePackets;
            const std::size_t length = lastImage ? plan.lastImageLength : 32;
            // Each packet is 10 bytes longer than its data. It holds two start bytes and the
            // command, a little-endian address at bytes 3 and 4, the data length at bytes 5 and 6,
            // the data from byte 7, one end-mark byte, and a two-byte check value.
            ASSERT_EQ(p.size(), length + 10) << i;
            EXPECT_EQ(p[0], 0x01);
            EXPECT_EQ(p[1], 0x00);
            EXPECT_EQ(p[2], CMD_DOWNLOAD);
            // The address is the packet index times 32, counted across image and pattern packets
            // alike and cut to 16 bits.
            EXPECT_EQ(p[3] | p[4] << 8, static_cast<int>((i * 32) & 0xFFFF)) << i;
            EXPECT_EQ(p[5] | p[6] << 8, static_cast<int>(length));
            // Only the last image packet carries 1 here; pattern packets carry 0.
            EXPECT_EQ(p[7 + length], lastImage ? 1 : 0) << i;
            // The CRC covers every byte before it, header included, and is stored low byte first.
            const uint16_t check = crc::Crc16(std::span<const uint8_t>(p.data(), length + 8));
            EXPECT_EQ(p[length + 8] | p[length + 9] << 8, check);
            // Only the pattern packets' data is collected; the image is checked through the
            // firmware instead.
            if (i >= imagePackets) sent.insert(sent.end(), p.begin() + 7, p.begin() + 7 + length);
        }
        EXPECT_EQ(firmware.HeldImage(), image);
        // Each pattern contributes only its whole 32-byte packets, pattern before pattern2.
        std::vector<uint8_t> expected(pattern.begin(), pattern.begin() + pattern.size() / 32 * 32);
        expected.insert(expected.end(), pattern2.begin(), pattern2.begin() + pattern2.size() / 32 * 32);
        EXPECT_EQ(sent, expected);
        EXPECT_EQ(firmware.HeldPatterns(), expected);
    }
}

TEST_F(DownloadTest, AddressWrapsPastTheSixteenBitField) {
    // 2049 packets: index 2047 sits at 2047 * 32 = 0xFFE0, and index 2048 at 0x10000, which the
    // 16-bit field holds as 0.
    image = Bytes(2049 * 32, 5);
    Download();
    ASSERT_EQ(outcome.outcome, ExchangeOutcome::Completed);
    const auto packets = Requests(CMD_DOWNLOAD);
    ASSERT_EQ(packets.size(), 2049u);
    EXPECT_EQ(packets[2047][3] | packets[2047][4] << 8, 0xFFE0);
    EXPECT_EQ(packets[2048][3] | packets[2048][4] << 8, 0x0000);
    EXPECT_EQ(firmware.HeldImage(), image);
}

TEST_F(DownloadTest, ProgressCountsImagePacketsAndTellsTheLastBeforeItIsSent) {
    // Each case lists the (done, total) pairs reported. The total counts image packets only, so
    // the 64-byte pattern adds nothing to it.
    const struct {
        std::size_t imageBytes;
        std::vector<std::pair<std::size_t, std::size_t>> progress;
    } cases[] = {
        {80, {{0, 3}, {1, 3}, {2, 3}}},
        {20, {{0, 1}}},
    };
    for (const auto& c : cases) {
        events = ObservingEvents{};
        image = Bytes(c.imageBytes, 9);
        pattern = Bytes(64, 1);
        // 99 is left if the report for the last packet never comes.
        uint64_t acceptedAtLast = 99;
        const uint64_t before = firmware.PacketsAccepted();
        events.onProgress = [&](std::size_t done, std::size_t total) {
            // At the report for the last image packet, the firmware must have accepted every
            // earlier packet but not that one: 2 for the 80-byte image, 0 for the 20-byte one.
            if (done + 1 == total) acceptedAtLast = firmware.PacketsAccepted() - before;
        };
        Download();
        EXPECT_EQ(events.progress, c.progress);
        EXPECT_EQ(acceptedAtLast, (c.imageBytes + 31) / 32 - 1);
    }
}

TEST_F(DownloadTest, SuccessIsReportedLastAndTellsNoNotice) {
    Download();
    ASSERT_FALSE(events.calls.empty());
    EXPECT_EQ(events.calls.back(), "Report " + std::string(kDownloadSucceeded));
    EXPECT_TRUE(events.notices.empty());
    EXPECT_TRUE(outcome.reason.empty());
    EXPECT_EQ(outcome.resends, 0u);
}

TEST_F(DownloadTest, RefusedPacketsAreResentBoundedly) {
    // refusalsPerPacket is how many times the firmware refuses each packet before accepting it.
    // kMaxPacketResends refusals still succeed; one more makes the link give up.
    const struct {
        uint32_t refusals;
        bool succeeds;
    } cases[] = {
        {0, true}, {3, true}, {uint32_t(kMaxPacketResends), true}, {uint32_t(kMaxPacketResends) + 1, false}};
    // 64 bytes make two packets, so r refusals each mean 2 * (r + 1) sends and 2 * r resends.
    image = Bytes(64, 4);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.refusals);
        requestLog.clear();
        events = ObservingEvents{};
        firmware.Settings().refusalsPerPacket = c.refusals;
        Download();
        const auto packets = Requests(CMD_DOWNLOAD);
        if (c.succeeds) {
            EXPECT_EQ(outcome.outcome, ExchangeOutcome::Completed);
            EXPECT_EQ(packets.size(), 2 * (c.refusals + 1));
            EXPECT_EQ(outcome.resends, 2 * c.refusals);
            EXPECT_EQ(firmware.HeldImage(), image);
            EXPECT_TRUE(notice.empty());
        } else {
            EXPECT_EQ(outcome.outcome, ExchangeOutcome::Refused);
            EXPECT_EQ(packets.size(), std::size_t(kMaxPacketResends) + 1);  // packet 0, sent and resent
            EXPECT_EQ(notice, kBurnerKeptRefusing);
            EXPECT_EQ(outcome.reason, "the burner kept refusing a packet");
            EXPECT_TRUE(events.reports.empty());
        }
    }
}

TEST_F(DownloadTest, FailuresInMidDownloadEndItWithTheirNotice) {
    const struct {
        const char* name;
        std::function<void(easypod::FaultPlan&)> fault;
        ExchangeOutcome outcome;
        std::string_view notice;
        std::string reason;
    } cases[] = {
        {"write fails", [](easypod::FaultPlan& p) { p.unplugAfterWrites = 5; }, ExchangeOutcome::WriteFailed,
         kUsbLostDuringDownload, "the request could not be sent (the burner was unplugged)"},
        {"reply late", [](easypod::FaultPlan& p) { p.lateAfterReads = 5; }, ExchangeOutcome::NoReply,
         kBurnerDidNotAnswer, "the burner did not answer in time (no reply within 5000 ms)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fault left by the previous case, such as an unplug, is undone before the next one is
        // planned.
        device.PlugIn();
        device.Plan() = {};
        c.fault(device.Plan());
        events = ObservingEvents{};
        Download();
        EXPECT_EQ(outcome.outcome, c.outcome);
        EXPECT_EQ(notice, c.notice);
        EXPECT_EQ(outcome.reason, c.reason);
        // Some packets went unaccepted, which shows that the failure came mid-download.
        EXPECT_LT(outcome.accepted, outcome.packets);
        EXPECT_TRUE(events.reports.empty());
        EXPECT_EQ(events.calls.back(), "DownloadFailed " + std::string(c.notice));
    }
}

TEST_F(DownloadTest, ProbeAfterALostBurnerReportsItGone) {
    link.ProbeNow();
    ASSERT_TRUE(link.Present());
    // The limit is counted from the reports the probe has already written, so the unplug falls
    // inside the download.
    device.Plan().unplugAfterWrites = device.ReportsWritten() + 3;
    Download();
    ASSERT_EQ(outcome.outcome, ExchangeOutcome::WriteFailed);
    events.ClearCalls();
    const Presence presence = link.ProbeNow();
    EXPECT_FALSE(presence.present);
    EXPECT_TRUE(presence.changed);
    EXPECT_EQ(events.reports.back(), kNoBurnerConnected);
}

// The timed-out read leaves the request in the buffer; its byte 7 (the first
// data byte) is 0xE0 here, which must not pass for an acknowledgement.
TEST_F(DownloadTest, MissingReplyIsNeverTakenForAnAcknowledgement) {
    image = Bytes(32, 0);
    // The request's first data byte is therefore kPacketAccepted.
    image[0] = kPacketAccepted;
    // lateAfterReads = 0 makes the very first reply late.
    device.Plan().lateAfterReads = 0;
    Download();
    EXPECT_EQ(outcome.outcome, ExchangeOutcome::NoReply);
    EXPECT_TRUE(events.reports.empty());
    EXPECT_EQ(notice, kBurnerDidNotAnswer);
}

// The noise lands in bytes 0-2 of the resent packet, whose bad start byte
// the burner does not answer.
TEST_F(DownloadTest, GarbageRepliesEndTheDownloadInsteadOfHoldingIt) {
    image = Bytes(2128, 0);
    device.Plan().garbageAfterReads = 0;
    Download();
    EXPECT_NE(outcome.outcome, ExchangeOutcome::Completed);
    // At most the first packet and one resend were written before the download ended.
    EXPECT_LE(device.ReportsWritten(), 2u);
    EXPECT_FALSE(notice.empty());
}

// Each download must start afresh even when the last one ended where the
// 16-bit address wraps (2048 packets, a 64 KiB image).
TEST_F(DownloadTest, DownloadAfterOneOfAWholeAddressSpaceStartsAfresh) {
    // A new seed each pass makes each image differ from the one the firmware already holds.
    for (const uint8_t seed : {3, 4, 5}) {
        SCOPED_TRACE(seed);
        image = Bytes(2048 * 32, seed);
        Download();
        ASSERT_EQ(outcome.outcome, ExchangeOutcome::Completed);
        EXPECT_EQ(firmware.HeldImage(), image);
    }
}

// The simulator's burner that answers every request twice: with the copy at
// once or a little later, refusing packets or not, the download never counts
// as done. A copy later than the whole download and the quiet interval
// after it says nothing false: every reply named the packet it answered.
TEST_F(DownloadTest, DoubledRepliesNeverPassForADownload) {
    // Copies 0 or 2 ms late, with or without a refusal, must be caught. A copy 5000 ms late comes
    // after the download, which then completes.
    const struct {
        uint32_t delayMs;
        uint32_t refusals;
        bool caught;
    } cases[] = {{0, 0, true}, {0, 1, true}, {2, 0, true}, {2, 1, true}, {5000, 0, false}};
    image = Bytes(2128, 6);
    pattern = Bytes(592, 7);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.delayMs) + " ms, refusals " + std::to_string(c.refusals));
        // Plan and firmware settings carry over between passes, so each one is set anew.
        device.Plan().doubleReplies = true;
        device.Plan().duplicateDelay = std::chrono::milliseconds(c.delayMs);
        firmware.Settings().refusalsPerPacket = c.refusals;
        events = ObservingEvents{};
        Download();
        if (!c.caught) {
            EXPECT_EQ(outcome.outcome, ExchangeOutcome::Completed);
            EXPECT_EQ(firmware.HeldImage(), image);
            continue;
        }
        // Either outcome is accepted, and both come with the kBurnerOutOfStep notice.
        EXPECT_TRUE(outcome.outcome == ExchangeOutcome::ExtraReply ||
                    outcome.outcome == ExchangeOutcome::OutOfStep)
            << OutcomeName(outcome.outcome);
        EXPECT_EQ(notice, kBurnerOutOfStep);
        EXPECT_TRUE(events.reports.empty());
    }
}

TEST_F(DownloadTest, BurnerNotAnsweringSendsNothingAndSaysSo) {
    device.Unplug();
    Download();
    EXPECT_EQ(outcome.outcome, ExchangeOutcome::NotConnected);
    EXPECT_TRUE(notice.empty());
    EXPECT_TRUE(requestLog.empty());
    EXPECT_TRUE(events.calls.empty());
}

TEST_F(DownloadTest, EmptyJobSendsNothing) {
    image.clear();
    Download();
    EXPECT_EQ(outcome.outcome, ExchangeOutcome::NothingSent);
    EXPECT_TRUE(requestLog.empty());
}

// The job is the link's own: what its owner does to the bytes it came from
// after the start does not reach the burner.
TEST_F(DownloadTest, TheJobIsTakenAtTheStart) {
    const DownloadJob job = MakeDownloadJob(image, pattern, pattern2);
    // A copy of the bytes as they were when the job was made, taken before they are overwritten
    // with 0xFF.
    const std::vector<uint8_t> sent = image;
    image.assign(image.size(), 0xFF);
    outcome = link.Download(job);
    ASSERT_EQ(outcome.outcome, ExchangeOutcome::Completed);
    EXPECT_EQ(firmware.HeldImage(), sent);
}

TEST(DownloadCarryTest, BytesZeroToTwoComeFromThePreviousReply) {
    tovrin::testing::ScriptedTransport device;
    // Bytes 0 and 1 differ from the 0x01, 0x00 that the first request starts with, so the second
    // request shows where its own came from.
    easypod::HidReport ack{};
    ack[0] = 0x5A;
    ack[1] = 0xA5;
    ack[2] = CMD_DOWNLOAD;
    ack[7] = kPacketAccepted;
    device.answer = [&ack](const easypod::HidReport&) { return std::vector<easypod::HidReport>{ack}; };
    BurnerLink link(device);
    // 64 bytes make two packets.
    const DownloadOutcome outcome = link.Download(MakeDownloadJob(Bytes(64, 0), {}, {}));
    ASSERT_EQ(device.written.size(), 2u);
    EXPECT_EQ(device.written[0][0], 0x01);
    EXPECT_EQ(device.written[0][1], 0x00);
    EXPECT_EQ(device.written[1][0], 0x5A);
    EXPECT_EQ(device.written[1][1], 0xA5);
    EXPECT_EQ(device.written[1][2], CMD_DOWNLOAD);
    // The check value covers the carried bytes.
    EXPECT_TRUE(HasValidCheckValue(std::span<const uint8_t>(device.written[1].data(), 42)));
    EXPECT_EQ(outcome.outcome, ExchangeOutcome::Completed);
}

// A scripted burner: each packet gets a reply that either echoes the
// request's first seven bytes (as the simulator does) or holds byte 7 alone;
// `shape` then decides which replies are queued for packet n.
struct Misbehaviour {
    const char* name;
    bool echoes;
    // Called with the request index n (resends included), the reply just built, and the reply
    // built for the request before; returns the replies queued for this request.
    std::function<std::vector<easypod::HidReport>(std::size_t n, const easypod::HidReport& reply,
                                                  const easypod::HidReport& previous)>
        shape;
    ExchangeOutcome outcome;
};

// The request index that the scripted burners refuse. The next request, the resend, is accepted.
constexpr std::size_t kRefusedPacket = 10;

// The plain shape: one reply per request.
std::vector<easypod::HidReport> Once(std::size_t, const easypod::HidReport& reply,
                                     const easypod::HidReport&) {
    return {reply};
}

TEST(MisbehavingBurnerTest, OnlyEveryPacketAcceptedOnceAndInOrderCountsAsDone) {
    using Replies = std::vector<easypod::HidReport>;
    // The job is 67 image packets and 18 pattern packets, 85 in all, and the refused packet adds
    // one resend: 86 requests. The expected outcomes show that a repeated echoing reply naming an
    // earlier packet is out of step, while a repeat without an echo is only an extra reply.
    const Misbehaviour cases[] = {
        {"byte 7 alone", false, Once, ExchangeOutcome::Completed},
        {"echoing", true, Once, ExchangeOutcome::Completed},
        {"every reply twice at once", true,
         [](std::size_t, auto& r, auto&) {
             return Replies{r, r};
         },
         ExchangeOutcome::ExtraReply},
        {"every reply twice, byte 7 alone", false,
         [](std::size_t, auto& r, auto&) {
             return Replies{r, r};
         },
         ExchangeOutcome::ExtraReply},
        {"only the refusal twice", false,
         [](std::size_t n, auto& r, auto&) {
             return n == kRefusedPacket ? Replies{r, r} : Replies{r};
         },
         ExchangeOutcome::ExtraReply},
        {"the previous reply again before each", true,
         [](std::size_t n, auto& r, auto& previous) {
             return n == 0 ? Replies{r} : Replies{previous, r};
         },
         ExchangeOutcome::OutOfStep},
        {"the previous reply again before each, byte 7 alone", false,
         [](std::size_t n, auto& r, auto& previous) {
             return n == 0 ? Replies{r} : Replies{previous, r};
         },
         ExchangeOutcome::ExtraReply},
        {"each reply a packet late", true,
         [](std::size_t n, auto&, auto& previous) { return n == 0 ? Replies{} : Replies{previous}; },
         ExchangeOutcome::NoReply},
        {"the first reply for every packet", true,
         [first = std::optional<easypod::HidReport>()](std::size_t, auto& r, auto&) mutable {
             // The first reply, kept in this lambda's own capture, answers every later request.
             if (!first) first = r;
             return Replies{*first};
         },
         ExchangeOutcome::OutOfStep},
        {"the last acknowledgement twice", false,
         [](std::size_t n, auto& r, auto&) {
             // n + 1 == 86 picks the last of the 86 requests.
             return n + 1 == 67 + 18 + 1 ? Replies{r, r} : Replies{r};
         },
         ExchangeOutcome::ExtraReply},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tovrin::testing::ScriptedTransport device;
        std::size_t n = 0;
        easypod::HidReport previous{};
        // n counts requests, not packets, and previous is updated only after shape has used it, so
        // shape sees the reply to the request before.
        device.answer = [&](const easypod::HidReport& request) {
            easypod::HidReport reply{};
            if (c.echoes) std::copy_n(request.begin(), 7, reply.begin());
            // Packet 10 is refused the first time it comes.
            reply[kAcknowledgementOffset] = n == kRefusedPacket ? 0xE1 : kPacketAccepted;
            const Replies queued = c.shape(n, reply, previous);
            previous = reply;
            ++n;
            return queued;
        };
        RecordingEvents events;
        BurnerLink link(device, events);
        const DownloadOutcome outcome = link.Download(MakeDownloadJob(Bytes(2128, 1), Bytes(592, 2), {}));
        EXPECT_EQ(outcome.outcome, c.outcome) << OutcomeName(outcome.outcome);
        // outcome.packets is the job's packet count, 85, even when the download stops early.
        EXPECT_EQ(outcome.packets, 67u + 18u);
        const bool done = c.outcome == ExchangeOutcome::Completed;
        EXPECT_EQ(events.reports, done ? std::vector<std::string>{std::string(kDownloadSucceeded)}
                                       : std::vector<std::string>{});
        if (done) {
            // The one resend is packet 10's, after its refusal.
            EXPECT_EQ(outcome.resends, 1u);
        } else {
            EXPECT_FALSE(outcome.reason.empty());
        }
    }
}

// A burner on a clock of its own: it checks each packet's address against
// the one it expects, and for one packet it first sends a copy of its
// previous reply, then its real refusal `delay` later. Reads wait on the
// clock, so a reply due within a read's time-out arrives in it; a look
// without waiting sees only what is already due.
class LateRefusalBurner final : public easypod::HidTransport {
public:
    LateRefusalBurner(bool echoes, std::size_t refusedPacket, std::chrono::milliseconds delay)
        : echoes_(echoes), refusedPacket_(refusedPacket), delay_(delay) {}

    easypod::HidOpenStatus Open(const easypod::HidDeviceMatch&) override {
        return easypod::HidOpenStatus::Opened;
    }
    bool WriteReport(const easypod::HidReport& request, std::chrono::milliseconds) override {
        // The host takes a moment between two packets.
        now_ += std::chrono::microseconds(100);
        easypod::HidReport reply{};
        // An echoing reply copies everything before the data; otherwise only bytes 0 to 2 are
        // copied, so the reply names no address.
        std::copy_n(request.begin(), echoes_ ? kDataOffset : 3, reply.begin());
        // A packet is in order when its address is that of the next packet not yet accepted.
        // expected_ advances only on acceptance, so a resend must carry the same address.
        const bool inOrder = text::ReadLe16(request, kAddressOffset) == expected_ * 32;
        const bool refuseNow = expected_ == refusedPacket_ && !refused_;
        const bool accepted = inOrder && !refuseNow;
        // An out-of-order packet, or the refused packet on its first sending, gets 0x5A in place
        // of kPacketAccepted.
        reply[kAcknowledgementOffset] = accepted ? kPacketAccepted : 0x5A;
        // Only the first sending of refusedPacket_ takes this path: the stale copy of the previous
        // reply is due at once, and the refusal delay_ later.
        if (refuseNow) {
            refused_ = true;
            due_.push_back({now_, previous_});
            due_.push_back({now_ + delay_, reply});
        } else {
            due_.push_back({now_, reply});
        }
        if (accepted) ++expected_;
        previous_ = reply;
        return true;
    }
    easypod::HidReadStatus ReadReport(easypod::HidReport& report,
                                      std::chrono::milliseconds timeout) override {
        // When nothing is due within the time-out, the whole time-out passes on the clock and the
        // read times out; a zero time-out sees only what is due now.
        if (due_.empty() || due_.front().at > now_ + timeout) {
            now_ += timeout;
            return easypod::HidReadStatus::TimedOut;
        }
        // The clock jumps forward to the reply's due time and never moves back for a reply that
        // was already due.
        now_ = std::max(now_, due_.front().at);
        report = due_.front().reply;
        due_.pop_front();
        return easypod::HidReadStatus::Received;
    }
    void Close() override {}
    std::string LastError() const override { return {}; }

private:
    struct Due {
        std::chrono::microseconds at;
        easypod::HidReport reply;
    };
    bool echoes_;
    std::size_t refusedPacket_;
    std::chrono::milliseconds delay_;
    std::chrono::microseconds now_{0};
    std::deque<Due> due_;
    easypod::HidReport previous_{};
    std::size_t expected_ = 0;
    bool refused_ = false;
};

TEST(MisbehavingBurnerTest, AStaleAcknowledgementBeforeALateRefusalNeverPassesForSuccess) {
    const std::size_t packets = 67 + 18;
    // Every combination is run: echoing or not; the second, a middle or the last packet refused;
    // delays from 0 to 20 ms. Each must end without Completed and without any report.
    for (const bool echoes : {true, false})
        for (const std::size_t refused : {std::size_t{1}, std::size_t{40}, packets - 1})
            for (const int delay : {0, 1, 5, 6, 10, 20}) {
                SCOPED_TRACE(::testing::Message() << (echoes ? "echoing" : "not echoing") << ", packet "
                                                  << refused << " refused " << delay << " ms late");
                LateRefusalBurner device(echoes, refused, std::chrono::milliseconds(delay));
                RecordingEvents events;
                BurnerLink link(device, events);
                const DownloadOutcome outcome =
                    link.Download(MakeDownloadJob(Bytes(2128, 1), Bytes(592, 2), {}));
                EXPECT_NE(outcome.outcome, ExchangeOutcome::Completed);
                EXPECT_EQ(events.reports, std::vector<std::string>{});
            }
}

// An echoing burner whose first reply names another address is out of
// step; taking it for a burner that never echoes would drop the check for
// the rest of the download.
TEST(MisbehavingBurnerTest, AGarbledFirstEchoIsOutOfStep) {
    tovrin::testing::ScriptedTransport device;
    std::size_t n = 0;
    device.answer = [&](const easypod::HidReport& request) {
        easypod::HidReport reply{};
        std::copy_n(request.begin(), kDataOffset, reply.begin());
        // The first request has address 0, but its reply names 0x40.
        if (n++ == 0) reply[kAddressOffset] = 0x40;
        reply[kAcknowledgementOffset] = kPacketAccepted;
        return std::vector<easypod::HidReport>{reply};
    };
    BurnerLink link(device);
    const DownloadOutcome outcome = link.Download(MakeDownloadJob(Bytes(2128, 1), Bytes(592, 2), {}));
    EXPECT_EQ(outcome.outcome, ExchangeOutcome::OutOfStep);
    // The download stops at the first reply, after one request.
    EXPECT_EQ(device.written.size(), 1u);
}

}  // namespace
}  // namespace tovrin::burner::testing
