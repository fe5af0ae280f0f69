/*
 * Tests the simulator's device front: turning raw bytes from a HID node into one 64-byte report,
 * answering a report through the SimulatorTransport model, the errors when a uhid or hidg node
 * cannot be opened, and the two report counts in the report descriptor. Each test makes its own
 * BurnerFirmware and model.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "burnersim/BurnerFirmware.h"
#include "burnersim/DeviceFront.h"
#include "burnersim/SimulatorTransport.h"

namespace tovrin::burnersim {
namespace {

// One raw input: whether its first byte is a report id to drop, and the bytes the resulting report
// must start with.
struct ReportCase {
    const char* name;
    std::vector<uint8_t> bytes;
    bool leadingReportId;
    std::vector<uint8_t> expectedStart;  // the rest of the report is zero
};

TEST(DeviceFrontTest, KernelBytesBecomeOneReport) {
    // 65 bytes whose first is the report id: dropping it leaves exactly 64 bytes of 0x5A.
    std::vector<uint8_t> full(65, 0x5A);
    full[0] = 0;  // report id
    std::vector<uint8_t> tooLong(100, 0x11);
    const ReportCase cases[] = {
        {"report id dropped", full, true, std::vector<uint8_t>(64, 0x5A)},
        {"short report zero-filled", {1, 2, 3}, false, {1, 2, 3}},
        {"long report cut", tooLong, false, std::vector<uint8_t>(64, 0x11)},
        {"empty", {}, true, {}},
    };
    for (const auto& c : cases) {
        const auto report = ReportFromBytes(c.bytes.data(), c.bytes.size(), c.leadingReportId);
        // Bytes past expectedStart must be zero, so short input is padded and long input is cut at
        // the report's size.
        for (std::size_t i = 0; i < report.size(); ++i)
            EXPECT_EQ(report[i], i < c.expectedStart.size() ? c.expectedStart[i] : 0)
                << c.name << " byte " << i;
    }
}

TEST(DeviceFrontTest, AnswerReportRepliesAndStaysSilentAsTheModelDoes) {
    BurnerFirmware firmware;
    SimulatorTransport model(firmware);
    ASSERT_EQ(model.Open({easypod::kBurnerVendorId, easypod::kBurnerProductId, 1}),
              easypod::HidOpenStatus::Opened);
    // The identity request, as the protocol's table gives it.
    easypod::HidReport request{0x01, 0x00, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00, 0xEC, 0x35};
    easypod::HidReport reply{};
    EXPECT_EQ(AnswerReport(model, request, reply), Answer::Reply);
    // A changed check byte makes the model stay silent; after Close the answer is Unplugged rather
    // than Silent.
    request[8] ^= 0xFF;  // wrong check value: the firmware says nothing
    EXPECT_EQ(AnswerReport(model, request, reply), Answer::Silent);
    model.Close();
    EXPECT_EQ(AnswerReport(model, request, reply), Answer::Unplugged);
}

TEST(DeviceFrontTest, NodesThatCannotBeOpenedSayWhichAndWhy) {
    BurnerFirmware firmware;
    SimulatorTransport model(firmware);
    // The stop flag is already set; both calls are expected to fail at opening their node.
    std::atomic<bool> stop{true};
    UhidOptions uhid;
    uhid.node = "/nonexistent/uhid";
    const auto madeUhid = ServeUhid(uhid, model, stop);
    ASSERT_FALSE(madeUhid);
    EXPECT_NE(madeUhid.error().message.find("/nonexistent/uhid"), std::string::npos);
    EXPECT_NE(madeUhid.error().message.find("No such file"), std::string::npos);

    const auto madeHidg = ServeHidg({"/nonexistent/hidg0"}, model, stop);
    ASSERT_FALSE(madeHidg);
    // The hidg error names the setup script to run.
    EXPECT_NE(madeHidg.error().message.find("scripts/usb-gadget add"), std::string::npos);
}

TEST(DeviceFrontTest, DescriptorCarriesSixtyFourByteReportsBothWays) {
    int reportCounts = 0;
    // i + 1 stays in range; each 0x95 byte is taken as a report count whose next byte must be
    // kHidReportSize, and there must be two of them.
    for (std::size_t i = 0; i + 1 < kBurnerReportDescriptor.size(); ++i)
        if (kBurnerReportDescriptor[i] == 0x95) {
            EXPECT_EQ(kBurnerReportDescriptor[i + 1], easypod::kHidReportSize);
            ++reportCounts;
        }
    EXPECT_EQ(reportCounts, 2);
}

}  // namespace
}  // namespace tovrin::burnersim
