/*
 * Tests the burner selector grammar and its error messages, the option, then environment, then
 * default precedence, opening through the backend table, the single-burner helper and the
 * description of attached burners. A fake "usb" entry resolves a fixed set of parameters and sits
 * beside the simulator backend, so every case runs without hardware.
 */
#include "platform/easypod/BurnerBackends.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "burnersim/SimulatorBackend.h"

namespace tovrin::easypod {
namespace {

using ::testing::HasSubstr;

// A "usb" entry over a fixed set of attached burners, so the grammar is
// tested without hidapi; the real entry is tested with the hid_* calls wrapped.
BurnerBackendEntry FakeUsb() {
    auto resolve = [](std::string_view parameter) -> Result<std::vector<BurnerTarget>> {
        // A bare "usb" arrives as an empty parameter and yields one target with no device path.
        if (parameter.empty()) return std::vector<BurnerTarget>{{"usb", "", "", "usb"}};
        // "*" expands to both attached burners, in order.
        if (parameter == "*")
            return std::vector<BurnerTarget>{{"usb", "/dev/hidraw1", "/dev/hidraw1", "usb:/dev/hidraw1"},
                                             {"usb", "/dev/hidraw2", "/dev/hidraw2", "usb:/dev/hidraw2"}};
        // Serial A1 resolves to the same device path as /dev/hidraw1. The duplicate cases below
        // depend on this.
        if (parameter == "A1") return std::vector<BurnerTarget>{{"usb", "A1", "/dev/hidraw1", "usb:A1"}};
        if (parameter == "/dev/hidraw1")
            return std::vector<BurnerTarget>{{"usb", "/dev/hidraw1", "/dev/hidraw1", "usb:/dev/hidraw1"}};
        // Any other parameter fails, and its message reaches the caller verbatim, as the "usb:ZZ"
        // case checks.
        return Error{"no burner " + std::string(parameter)};
    };
    // The second field is the syntax text that unknown-backend and empty-selector messages quote,
    // ahead of the simulator's own forms.
    return {"usb", "usb, usb:SERIAL, usb:/dev/hidrawN, usb:*", resolve, {}, {}};
}

BurnerBackendTable Table() {
    return MakeBurnerBackendTable(FakeUsb(), burnersim::SimulatorBackend({}));
}

std::vector<std::string> Labels(const std::vector<BurnerTarget>& targets) {
    std::vector<std::string> labels;
    for (const auto& target : targets) labels.push_back(target.label);
    return labels;
}

// A list keeps its written order, and "usb:*" expands in place within it.
TEST(BurnerSelectorTest, FormsAndListsResolveInOrder) {
    const struct {
        const char* text;
        std::vector<std::string> labels;
    } cases[] = {
        {"usb", {"usb"}},
        {"usb:A1", {"usb:A1"}},
        {"usb:/dev/hidraw1", {"usb:/dev/hidraw1"}},
        {"usb:*", {"usb:/dev/hidraw1", "usb:/dev/hidraw2"}},
        {"sim", {"sim"}},
        {"sim:/tmp/a.sock", {"sim:/tmp/a.sock"}},
        {"sim:/tmp/a.sock,sim:/tmp/b.sock,sim", {"sim:/tmp/a.sock", "sim:/tmp/b.sock", "sim"}},
        {"usb:*,sim", {"usb:/dev/hidraw1", "usb:/dev/hidraw2", "sim"}},
        {"usb,sim:/tmp/a.sock", {"usb", "sim:/tmp/a.sock"}},
    };
    const BurnerBackendTable table = Table();
    for (const auto& c : cases) {
        const auto targets = SelectBurners(c.text, table);
        ASSERT_TRUE(targets.ok()) << c.text << ": " << targets.error().message;
        EXPECT_EQ(Labels(*targets), c.labels) << c.text;
    }
}

// A trailing comma is an empty item, like an empty text. Names are case-sensitive. Duplicates are
// found by the resolved device, so two spellings of one socket path, or a serial and the path it
// resolves to, are both refused. A bare "usb" cannot be combined with a named usb burner.
TEST(BurnerSelectorTest, BadSelectorsSayWhy) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"",
         "an empty burner selector in \"\" (expected usb, usb:SERIAL, usb:/dev/hidrawN, usb:*, sim, "
         "sim:SOCKET)"},
        {"sim,",
         "an empty burner selector in \"\" (expected usb, usb:SERIAL, usb:/dev/hidrawN, usb:*, sim, "
         "sim:SOCKET)"},
        {"USB",
         "unknown burner backend \"USB\" (expected usb, usb:SERIAL, usb:/dev/hidrawN, usb:*, sim, "
         "sim:SOCKET)"},
        {"parallel-port:1",
         "unknown burner backend \"parallel-port:1\" (expected usb, usb:SERIAL, usb:/dev/hidrawN, usb:*, "
         "sim, "
         "sim:SOCKET)"},
        {"sim:", "\"sim:\" names no burner after the colon (expected sim, sim:SOCKET)"},
        {"usb:ZZ", "no burner ZZ"},
        {"sim,sim", "burner (in-process) is chosen twice: by \"sim\" and by \"sim\""},
        {"sim:/tmp/a.sock,sim:/tmp/../tmp/a.sock",
         "burner /tmp/a.sock is chosen twice: by \"sim:/tmp/a.sock\" and by \"sim:/tmp/../tmp/a.sock\""},
        {"usb:A1,usb:/dev/hidraw1",
         "burner /dev/hidraw1 is chosen twice: by \"usb:A1\" and by \"usb:/dev/hidraw1\""},
        {"usb:*,usb:A1", "burner /dev/hidraw1 is chosen twice: by \"usb:/dev/hidraw1\" and by \"usb:A1\""},
        {"usb,usb:A1",
         "\"usb\" may be any usb burner, so it cannot be listed with \"usb:A1\"; name each burner by itself"},
        {"sim:/tmp/a\x01", nullptr},  // control characters are the socket's business, not an error
    };
    const BurnerBackendTable table = Table();
    for (const auto& c : cases) {
        const auto targets = SelectBurners(c.text, table);
        if (c.message == nullptr) {
            EXPECT_TRUE(targets.ok()) << c.text;
            continue;
        }
        ASSERT_FALSE(targets.ok()) << c.text;
        EXPECT_EQ(targets.error().message, c.message) << c.text;
    }
}

TEST(BurnerSelectorTest, EmptyItemInTheMiddleShowsTheRestOfTheList) {
    const auto targets = SelectBurners("sim,,sim:/x", Table());
    ASSERT_FALSE(targets.ok());
    // The message quotes the list from the empty item on, not the whole list.
    EXPECT_THAT(targets.error().message, HasSubstr("an empty burner selector in \",sim:/x\""));
}

// A non-empty option wins, then a non-empty variable, else "usb". A variable set to "" counts as
// unset. The variable is unset at the end so other tests start clean.
TEST(BurnerSelectorTest, OptionThenEnvironmentThenTheFirstUsbBurner) {
    ::unsetenv(kBurnerSelectorVariable);
    EXPECT_EQ(BurnerSelectorText(""), "usb");
    EXPECT_EQ(BurnerSelectorText("sim"), "sim");
    ::setenv(kBurnerSelectorVariable, "sim:/tmp/x.sock,sim", 1);
    EXPECT_EQ(BurnerSelectorText(""), "sim:/tmp/x.sock,sim");
    EXPECT_EQ(BurnerSelectorText("usb:*"), "usb:*");
    ::setenv(kBurnerSelectorVariable, "", 1);
    EXPECT_EQ(BurnerSelectorText(""), "usb");
    ::unsetenv(kBurnerSelectorVariable);
}

TEST(BurnerSelectorTest, TableOpensTheSimulatorAndRefusesUnknownBackends) {
    const BurnerBackendTable table = Table();
    const auto targets = SelectBurners("sim", table);
    ASSERT_TRUE(targets.ok());
    // The simulator target opens a connection whose transport accepts an open request.
    auto connection = OpenBurner(targets->front(), table);
    ASSERT_TRUE(connection.ok()) << connection.error().message;
    EXPECT_EQ((*connection)->Transport().Open({0x0C00, 0x0311, 1}), HidOpenStatus::Opened);
    // A backend name absent from the table fails at open time, not at selection.
    const auto unknown = OpenBurner({"lpt", "", "", "lpt"}, table);
    ASSERT_FALSE(unknown.ok());
    EXPECT_EQ(unknown.error().message, "no backend \"lpt\" in this program");
}

// A front end's one burner: a faulty selector comes back without a target
// (a usage error), a burner that will not open with the target it named.
TEST(BurnerSelectorTest, SoleBurnerTellsAFaultySelectorFromABurnerThatWillNotOpen) {
    // targeted means a target was chosen and opened means a connection exists. "usb" resolves
    // through the fake entry but cannot be opened, so it keeps its target and reports an error.
    // "lpt" and two burners fail before any target is chosen.
    const struct {
        const char* option;
        bool targeted;
        bool opened;
        const char* error;
    } cases[] = {
        {"sim", true, true, ""},
        {"usb", true, false, "no backend \"usb\" in this program"},
        {"lpt", false, false, "unknown burner backend \"lpt\""},
        {"sim,sim:/tmp/a.sock", false, false, "the window talks to one burner, and 2 are chosen"},
    };
    const BurnerBackendTable table = Table();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        const SoleBurner sole = OpenSoleBurner(c.option, table, "the window");
        EXPECT_EQ(sole.target.has_value(), c.targeted);
        EXPECT_EQ(sole.connection != nullptr, c.opened);
        EXPECT_THAT(sole.error, HasSubstr(c.error));
        // The error is empty exactly when a connection was opened.
        EXPECT_EQ(sole.error.empty(), c.opened);
    }
}

// A newline in a serial is shown as \x0A. An empty serial reads "no serial", and a false last
// field adds "not open to this user".
TEST(BurnerSelectorTest, AttachedBurnersAreDescribedWithEscapedSerials) {
    EXPECT_EQ(DescribeAttachedList({}), "no burner is attached");
    EXPECT_EQ(DescribeAttachedList(
                  {{"/dev/hidraw3", "AB\ncd", 1, "1.4", true}, {"/dev/hidraw5", "", 0, "", false}}),
              "attached: /dev/hidraw3 (serial AB\\x0Acd, bus 1 port 1.4), /dev/hidraw5 (no serial, not open "
              "to this "
              "user)");
}

}  // namespace
}  // namespace tovrin::easypod
