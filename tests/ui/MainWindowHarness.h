#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "burnersim/BurnerFirmware.h"
#include "burnersim/SimulatorTransport.h"
#include "platform/dialog/ScriptedPrompts.h"
#include "platform/easypod/FaultyTransport.h"
#include "platform/easypod/HidTransport.h"
#include "tests/support/TempDirectory.h"
#include "ui/CVerantDlg.h"

namespace tovrin::testing {

// The simulated burner with a USB plug: unplugged, it is not found and its
// reports go nowhere. The link's thread uses it while the test's thread
// looks on, hence the atomics.
class PluggableTransport final : public easypod::HidTransport {
public:
    explicit PluggableTransport(easypod::HidTransport& inner) : inner_(inner) {}
    std::atomic<bool> plugged = true;
    // While set, a write waits: the exchange stays under way for the test.
    std::atomic<bool> held = false;
    // Unplugged once this many more reports were written (negative: never).
    std::atomic<int> writesBeforeUnplug = -1;
    std::atomic<int> opens = 0;

    easypod::HidOpenStatus Open(const easypod::HidDeviceMatch& match) override {
        ++opens;
        return plugged ? inner_.Open(match) : easypod::HidOpenStatus::NotFound;
    }
    bool WriteReport(const easypod::HidReport& report, std::chrono::milliseconds timeout) override {
        while (held) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (writesBeforeUnplug == 0) plugged = false;
        if (writesBeforeUnplug > 0) --writesBeforeUnplug;
        return plugged && inner_.WriteReport(report, timeout);
    }
    easypod::HidReadStatus ReadReport(easypod::HidReport& report,
                                      std::chrono::milliseconds timeout) override {
        return plugged ? inner_.ReadReport(report, timeout) : easypod::HidReadStatus::Failed;
    }
    void Close() override { inner_.Close(); }
    std::string LastError() const override {
        return plugged ? inner_.LastError() : "the burner is unplugged";
    }
    std::size_t DiscardWaitingReports() override { return plugged ? inner_.DiscardWaitingReports() : 0; }

private:
    easypod::HidTransport& inner_;
};

// Scripted prompts that let a test look at the window as each question is put.
// With answerByKind set, each question is answered by it instead of the script.
class WatchedPrompts final : public dialog::ScriptedPrompts {
public:
    std::function<void(std::string_view text)> onAsk;
    std::function<bool(int kind)> answerByKind;
    // Runs while a notice is "open", as a message box's own loop would.
    std::function<void(std::string_view text)> onNotify;
    void Notify(std::string_view text, dialog::PromptIcon icon) override {
        ScriptedPrompts::Notify(text, icon);
        if (onNotify) onNotify(text);
    }
    bool Ask(int kind, std::string_view text, dialog::PromptIcon icon) override {
        if (onAsk) onAsk(text);
        if (answerByKind) QueueAnswer(answerByKind(kind));
        return ScriptedPrompts::Ask(kind, text, icon);
    }
};

enum class Devices { Samples, None };

// A program directory copied from samples/, the in-process simulator and
// scripted prompts around a real main window.
struct MainWindowHarness {
    explicit MainWindowHarness(Devices devices = Devices::Samples, bool burnerPlugged = true);
    // A test that failed while it held an exchange lets it end, so that the
    // window's link thread can stop.
    ~MainWindowHarness() { transport.held = false; }

    // Builds the window and runs its initialisation, the catalogue's load and
    // the first probe included.
    ui::CVerantDlg& Start();

    std::string ReadProgramFile(std::string_view name) const;
    std::filesystem::path Sample(std::string_view name) const { return dir / name; }

    TempDirectory dir;
    burnersim::BurnerFirmware firmware;
    burnersim::SimulatorTransport simulator{firmware};
    // Faults of the bus and of the burner's replies; none unless planned.
    easypod::FaultyTransport faulty{simulator};
    PluggableTransport transport{faulty};
    WatchedPrompts prompts;
    std::unique_ptr<ui::CVerantDlg> window;
};

// What the user does and sees, as the tests of the main window use it.
// A control's text with CR LF as LF.
QString Text(const ui::CVerantDlg& window, int id);
// Picks a chip as the user does, with the keyboard on the closed list.
void ChooseChip(ui::CVerantDlg& window, const QString& name);
// Button 1002 with the file dialog answered by file (nullopt: cancelled).
void SelectFile(MainWindowHarness& harness, std::optional<std::filesystem::path> file);
std::vector<std::string> NoticesShown(const MainWindowHarness& harness);

}  // namespace tovrin::testing
