/*
 * Tests for GangMember over simulated burners. Each SimulatedBurner wires a BurnerFirmware to a
 * SimulatorTransport and a GangMember, and the tests call Probe, then Download or ReadChecksum,
 * and read Outcome(). They check that one refusing burner does not spoil the others' results or
 * audit records, and that a verify mismatch names both checksums. They also check that
 * ReadChecksum compares only when given an image, that an unplugged transport fails without an
 * exchange, and the message shown for a burner the user may not open.
 */
#include "image/ImageForBurner.h"
#include "production/GangMember.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <memory>
#include <sstream>

#include "burnersim/BurnerFirmware.h"
#include "burnersim/SimulatorTransport.h"
#include "platform/easypod/EasyPod.h"
#include "platform/easypod/FaultyTransport.h"
#include "production/AuditLog.h"
#include "production/OperationRecord.h"
#include "tests/support/RecordingEvents.h"
#include "tests/support/TempDirectory.h"

namespace tovrin::production {
namespace {

using ::testing::HasSubstr;

// One simulated burner: its firmware, its transport and its events.
struct SimulatedBurner {
    // Members are built in declaration order, so simulator and events exist before member takes
    // them. refusals is how many packets the firmware refuses, wrongChecksum makes it report wrong
    // checksums, and the member is named sim: plus the id.
    explicit SimulatedBurner(uint32_t id, uint32_t refusals = 0, bool wrongChecksum = false)
        : firmware(burnersim::FirmwareSettings{"FW", id, refusals, wrongChecksum}),
          member("sim:" + std::to_string(id), simulator, events) {}
    burnersim::BurnerFirmware firmware;
    burnersim::SimulatorTransport simulator{firmware};
    burner::RecordingEvents events;
    GangMember member;
};

// An image whose header carries its own checksums, as BuildHeader leaves it.
std::vector<uint8_t> SampleImage() {
    // Byte i is i * 7 modulo 256, so bytes 30 and 31 are 0xD2 and 0xD9.
    std::vector<uint8_t> image(2128);
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 7);
    return image;
}

TEST(GangMember, AFailingBurnerNeverStopsTheOthers) {
    // The middle burner refuses 1000 packets, more than kMaxPacketResends, so it gives up while
    // the others finish.
    SimulatedBurner good1(1), refusing(2, 1000), good2(3);
    const std::vector<uint8_t> pattern(592, 0x11);
    std::vector<GangMember*> gang = {&good1.member, &refusing.member, &good2.member};
    const burner::DownloadJob job = burner::MakeDownloadJob(SampleImage(), pattern, {});

    // Probe comes before Download on every member; RunOnEachMember applies each step to the whole
    // gang.
    RunOnEachMember(gang, [](GangMember& m) { m.Probe(); });
    RunOnEachMember(gang, [&job](GangMember& m) { m.Download(job, true); });

    for (SimulatedBurner* b : {&good1, &good2}) {
        const BurnerOutcome& o = b->member.Outcome();
        EXPECT_TRUE(o.ok) << o.message;
        EXPECT_EQ(o.message, "downloaded and verified");
        EXPECT_EQ(o.verified, true);
        // 67 packets carry the image and 18 more carry the 592-byte pattern.
        EXPECT_EQ(o.packets, 67u + 18u);
        EXPECT_EQ(o.firmware, "FW");
        EXPECT_EQ(b->firmware.HeldImage(), SampleImage());
    }
    const BurnerOutcome& failed = refusing.member.Outcome();
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(failed.message, "the burner kept refusing a packet");
    EXPECT_EQ(failed.verified, false);
    // No packet got through, and the resends stop at the limit.
    EXPECT_EQ(failed.packets, 0u);
    EXPECT_EQ(failed.resends, static_cast<std::size_t>(burner::kMaxPacketResends));
    EXPECT_EQ(failed.burnerId, 2u);

    // One record per burner, each whole.
    tovrin::testing::TempDirectory dir;
    auto log = AuditLog::Open(dir / "log.jsonl");
    ASSERT_TRUE(log);
    const OperationFacts facts{"download", "Q3L88", "fw.hex", std::string(64, '0')};
    // The log gets one record per member in gang order, so the outcomes read ok, failed, ok.
    for (GangMember* m : gang) {
        image::ImageFacts sent;
        sent.byteCount = m->Image().size();
        ASSERT_TRUE(log->Append(MakeOperationRecord(facts, *m, sent, std::nullopt)));
    }
    const auto bytes = tovrin::testing::ReadAll(dir / "log.jsonl");
    std::istringstream lines(std::string(bytes.begin(), bytes.end()));
    std::vector<std::string> outcomes;
    for (std::string line; std::getline(lines, line);)
        outcomes.push_back(nlohmann::json::parse(line)["outcome"]);
    EXPECT_EQ(outcomes, (std::vector<std::string>{"ok", "failed", "ok"}));
}

TEST(GangMember, AVerifyMismatchIsAFailureNamingBothValues) {
    SimulatedBurner bent(7, 0, true);
    auto image = SampleImage();
    bent.member.Probe();
    bent.member.Download(burner::MakeDownloadJob(image, {}, {}), true);
    const BurnerOutcome& o = bent.member.Outcome();
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.verified, false);
    char expected[96];
    // The expected burner value is the image's bytes each XORed with 0xFF, high byte first. With
    // image bytes 0xD2 and 0xD9 the message reads burner 262D, image D9D2.
    std::snprintf(expected, sizeof expected, "QVB checksum: burner %02X%02X, image %02X%02X; ROM checksum",
                  image[31] ^ 0xFF, image[30] ^ 0xFF, image[31], image[30]);
    EXPECT_THAT(o.message, HasSubstr(expected));
    EXPECT_EQ(o.packets, 67u);  // it was downloaded, just not confirmed
}

TEST(GangMember, ChecksumComparesOnlyWhenGivenAReference) {
    SimulatedBurner b(9);
    auto image = SampleImage();
    b.member.Probe();
    // With false the download is not verified, so verified stays empty.
    b.member.Download(burner::MakeDownloadJob(image, {}, {}), false);
    ASSERT_TRUE(b.member.Outcome().ok);
    EXPECT_FALSE(b.member.Outcome().verified.has_value());

    // ReadChecksum with an image compares against it and sets ok and verified.
    b.member.ReadChecksum(std::span<const uint8_t>(image));
    EXPECT_TRUE(b.member.Outcome().ok);
    EXPECT_EQ(b.member.Outcome().verified, true);

    auto other = image;
    other[48] ^= 1;  // configuration word 0
    b.member.ReadChecksum(std::span<const uint8_t>(other));
    EXPECT_FALSE(b.member.Outcome().ok);
    EXPECT_THAT(b.member.Outcome().message, HasSubstr("configuration word 0: burner"));

    // Without a reference it only reads: ok is true again, and the QVB checksum is bytes 30 and 31
    // of the image, low byte first (0xD9D2).
    b.member.ReadChecksum(std::nullopt);
    EXPECT_TRUE(b.member.Outcome().ok);
    EXPECT_EQ(b.member.Outcome().checksum->qvbChecksum, image[30] | (image[31] << 8));
}

TEST(GangMember, AnAbsentBurnerFailsWithoutAnExchange) {
    SimulatedBurner b(1);
    easypod::FaultPlan unplugged;
    unplugged.unplugged = true;
    // FaultyTransport wraps the simulator with the unplugged fault, so the member sees no burner.
    easypod::FaultyTransport absent(b.simulator, unplugged);
    burner::RecordingEvents events;
    GangMember member("usb:XYZ", absent, events);
    member.Probe();
    member.Download(burner::MakeDownloadJob(SampleImage(), {}, {}), true);
    EXPECT_FALSE(member.Outcome().present);
    EXPECT_FALSE(member.Outcome().ok);
    EXPECT_THAT(member.Outcome().message, HasSubstr("no burner answers"));
}

// The rule may be missing or the user outside its group: the message sends
// the user to the doctor, which can tell, instead of naming one fix.
TEST(GangMember, ABurnerThisUserMayNotOpenPointsToTheDoctor) {
    // Access denied with no detail points to the doctor command, while not found puts its detail
    // in parentheses.
    const std::string message = NoBurnerMessage(easypod::kPodAccessDenied, "");
    EXPECT_THAT(message, ::testing::HasSubstr("may not open"));
    EXPECT_THAT(message, ::testing::HasSubstr("tovrin-cli doctor"));
    EXPECT_THAT(message, ::testing::HasSubstr("plugdev"));
    EXPECT_EQ(NoBurnerMessage(easypod::kPodNotFound, "gone"), "no burner answers (gone)");
}

}  // namespace
}  // namespace tovrin::production
