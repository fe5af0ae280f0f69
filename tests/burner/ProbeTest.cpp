/*
 * Drives BurnerLink::ProbeNow and ReadChipChecksum through LinkFixture, where a FaultyTransport in
 * front of the in-process simulator can be unplugged, plugged in or made late. Each test checks
 * the Presence or ChecksumReading, the recorded events and the simulator's request log. Probing
 * keeps state: only a probe that finds a change sends identification requests or tells an event,
 * so several tests probe twice and compare. Two tests use a ScriptedTransport instead, to make
 * writes fail or to have opening denied.
 */
#include <gtest/gtest.h>

#include "tests/burner/LinkFixture.h"
#include "tests/burner/ScriptedTransport.h"

namespace tovrin::burner::testing {
namespace {

// Empty subclass, so these tests get their own suite name over the shared fixture.
class ProbeTest : public LinkFixture {};

// Report text for the ID the simulator holds by default, 0x20131002: the bracketed part is its low
// three bytes, 0x131002, in decimal, 1249282.
const std::string kIdReport = "\r\n  The Connected Burner ID :20131002(1249282)";

TEST_F(ProbeTest, NoBurnerAtStartShowsNothing) {
    device.Unplug();
    const Presence presence = link.ProbeNow();
    // Not finding the burner at the first probe is no change, so no event is told; the reason
    // still comes back in the result.
    EXPECT_TRUE(events.calls.empty());
    EXPECT_FALSE(presence.present);
    EXPECT_FALSE(presence.changed);
    EXPECT_EQ(presence.connectResult, easypod::kPodNotFound);
    EXPECT_EQ(presence.error, "the burner was unplugged");
}

TEST_F(ProbeTest, AttachIdentifiesTheBurnerOnce) {
    device.Unplug();
    link.ProbeNow();
    device.PlugIn();

    // Attach sends two fixed requests, firmware version then burner ID, and tells only the ID
    // report as an event; the firmware text comes back in the Presence alone.
    const Presence found = link.ProbeNow();
    EXPECT_TRUE(found.present);
    EXPECT_TRUE(found.changed);
    EXPECT_EQ(found.firmware, std::string(burnersim::kDefaultFirmwareVersion));
    EXPECT_EQ(found.burnerId, 0x20131002u);
    EXPECT_EQ(found.firmwareOutcome, ExchangeOutcome::Completed);
    EXPECT_EQ(found.idOutcome, ExchangeOutcome::Completed);
    EXPECT_EQ(events.calls, std::vector<std::string>{"Report " + kIdReport});
    ASSERT_EQ(requestLog.size(), 2u);
    // The same ten bytes ProtocolTest lists for CMD_FIRMWARE_VERSION and, on the next line, for
    // CMD_BURNER_ID, written as hex.
    EXPECT_EQ(requestLog[0], "0100003000200000C5FC");
    EXPECT_EQ(requestLog[1], "0100050000000000EC35");

    // While it stays, each probe only opens and closes: no requests, no events.
    events.ClearCalls();
    const Presence stays = link.ProbeNow();
    EXPECT_TRUE(stays.present);
    EXPECT_FALSE(stays.changed);
    EXPECT_EQ(stays.firmware, found.firmware);
    EXPECT_EQ(stays.burnerId, found.burnerId);
    EXPECT_EQ(requestLog.size(), 2u);
    EXPECT_TRUE(events.calls.empty());
}

TEST_F(ProbeTest, RemovalIsReportedOnceThenTheBurnerIsFoundAfresh) {
    link.ProbeNow();
    device.Unplug();
    events.ClearCalls();
    // Removal is a change: it is told once with kNoBurnerConnected, and a second probe without the
    // burner tells nothing.
    const Presence gone = link.ProbeNow();
    EXPECT_FALSE(gone.present);
    EXPECT_TRUE(gone.changed);
    EXPECT_FALSE(link.Present());
    EXPECT_EQ(events.calls, std::vector<std::string>{"Report " + std::string(kNoBurnerConnected)});

    events.ClearCalls();
    EXPECT_FALSE(link.ProbeNow().changed);
    EXPECT_TRUE(events.calls.empty());

    device.PlugIn();
    const Presence back = link.ProbeNow();
    EXPECT_TRUE(back.changed);
    EXPECT_EQ(back.firmware, std::string(burnersim::kDefaultFirmwareVersion));
    // Two more requests: a burner that comes back is identified again rather than taken from the
    // earlier probe.
    EXPECT_EQ(requestLog.size(), 4u);
}

TEST_F(ProbeTest, RequestsWithoutReplyShowNothing) {
    // Every read on the faulty device comes late, so both identification exchanges time out, yet
    // the burner counts as present because opening still works.
    device.Plan().lateAfterReads = 0;
    const Presence found = link.ProbeNow();
    EXPECT_TRUE(found.present);
    EXPECT_EQ(found.firmwareOutcome, ExchangeOutcome::NoReply);
    EXPECT_EQ(found.idOutcome, ExchangeOutcome::NoReply);
    // firmware and burnerId stay empty optionals when their exchange did not complete.
    EXPECT_FALSE(found.firmware);
    EXPECT_FALSE(found.burnerId);
    EXPECT_TRUE(events.calls.empty());

    events.ClearCalls();
    const ChecksumReading reading = link.ReadChipChecksum();
    EXPECT_EQ(reading.outcome, ExchangeOutcome::NoReply);
    EXPECT_FALSE(reading.reply);
    EXPECT_TRUE(events.calls.empty());
}

TEST_F(ProbeTest, ChipChecksumWithoutBurnerShowsNothing) {
    device.Unplug();
    const ChecksumReading reading = link.ReadChipChecksum();
    EXPECT_EQ(reading.outcome, ExchangeOutcome::NotConnected);
    EXPECT_FALSE(reading.reply);
    EXPECT_TRUE(events.calls.empty());
}

TEST_F(ProbeTest, ChipChecksumComesFromTheImageTheBurnerHolds) {
    image = Bytes(2128, 3);
    Download();
    // Fresh events, so only what ReadChipChecksum tells is compared below.
    events = ObservingEvents{};
    const ChecksumReading reading = link.ReadChipChecksum();
    ChipChecksumReply expected;
    for (std::size_t k = 0; k < 16; ++k)
        expected.configurationWords[k] = static_cast<uint16_t>(image[48 + 2 * k] | image[49 + 2 * k] << 8);
    expected.romChecksum = static_cast<uint16_t>(image[28] | image[29] << 8);
    expected.qvbChecksum = static_cast<uint16_t>(image[30] | image[31] << 8);
    ASSERT_EQ(reading.outcome, ExchangeOutcome::Completed);
    ASSERT_TRUE(reading.reply);
    EXPECT_EQ(reading.reply->configurationWords, expected.configurationWords);
    EXPECT_EQ(events.reports, std::vector<std::string>{FormatChipChecksumReport(expected)});
    // The chip checksum request, as ProtocolTest lists it for CMD_CHIP_CHECKSUM.
    EXPECT_EQ(requestLog.back(),
              "010002300020000085"
              "77");
}

// A request that did not go out is not read for: a stale reply waiting in
// the device would otherwise be shown as its answer.
TEST(FixedRequestWriteTest, FailedWriteShowsNothingAndReadsNothing) {
    // Two stale replies wait in the scripted device while every write fails.
    tovrin::testing::ScriptedTransport device;
    easypod::HidReport stale{};
    stale[kFirmwareTextOffset] = 'S';
    device.replies = {stale, stale};
    device.writesSucceed = false;
    RecordingEvents events;
    BurnerLink link(device, events);
    const Presence found = link.ProbeNow();
    // Opening succeeds, so the burner is present even though neither request goes out; the write
    // error becomes the Presence error.
    EXPECT_TRUE(found.present);
    EXPECT_EQ(found.firmwareOutcome, ExchangeOutcome::WriteFailed);
    EXPECT_EQ(found.idOutcome, ExchangeOutcome::WriteFailed);
    EXPECT_EQ(found.error, "scripted write failure");
    EXPECT_FALSE(found.firmware);
    EXPECT_TRUE(events.reports.empty());
    for (const auto timeout : device.readTimeouts) EXPECT_EQ(timeout.count(), 0);  // only the discards
}

TEST(ProbePermissionTest, AttachedButNotOpenableIsDetectable) {
    tovrin::testing::ScriptedTransport device;
    device.openStatus = easypod::HidOpenStatus::AccessDenied;
    BurnerLink link(device);
    const Presence presence = link.ProbeNow();
    EXPECT_FALSE(presence.present);
    // Access denied is told apart from kPodNotFound, so a burner that is attached but cannot be
    // opened can be reported as such.
    EXPECT_EQ(presence.connectResult, easypod::kPodAccessDenied);
}

}  // namespace
}  // namespace tovrin::burner::testing
