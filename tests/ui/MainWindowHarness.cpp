/*
 * Builds a program directory from the source samples and starts a real main window on the
 * simulated burner, then drives that window as a user would. The constructor fills the temporary
 * directory and sets the plug state. Start builds the window over that directory, the prompts and
 * the pluggable transport. The helpers act through harness.window or the window passed in, so
 * Start must run before SelectFile.
 */
#include "tests/ui/MainWindowHarness.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QTest>

#include "image/ControlIds.h"
#include "platform/dialog/TextConversion.h"

namespace tovrin::testing {

MainWindowHarness::MainWindowHarness(Devices devices, bool burnerPlugged) {
    namespace fs = std::filesystem;
    const fs::path samples = SourceSamplesDirectory();
    // With Devices::None, the device definitions, patterns and last chip are not copied, so the
    // window starts without chip definitions. Version.TXT and demo.hex are copied in both cases.
    if (devices == Devices::Samples) {
        fs::copy(samples / "Device", dir / "Device", fs::copy_options::recursive);
        fs::copy(samples / "Pats", dir / "Pats", fs::copy_options::recursive);
        fs::copy(samples / "LastSelChip.TXT", dir / "LastSelChip.TXT");
    }
    fs::copy(samples / "Version.TXT", dir / "Version.TXT");
    fs::copy(samples / "demo.hex", dir / "demo.hex");
    // Set before Start, so the first probe already sees the burner absent when burnerPlugged is
    // false.
    transport.plugged = burnerPlugged;
}

ui::CVerantDlg& MainWindowHarness::Start() {
    window = std::make_unique<ui::CVerantDlg>(ui::MainDialogSetup{dir.path(), prompts, transport});
    window->Initialize();
    window->EnsureCatalogueLoaded();
    // Waiting for the first probe means a test begins with no exchange running.
    window->WaitForExchanges();  // the start's probe
    return *window;
}

std::string MainWindowHarness::ReadProgramFile(std::string_view name) const {
    const auto bytes = ReadAll(dir / name);
    return {bytes.begin(), bytes.end()};
}

QString Text(const ui::CVerantDlg& window, int id) {
    return dialog::WithLineFeeds(window.ControlText(id));
}

void ChooseChip(ui::CVerantDlg& window, const QString& name) {
    QComboBox* list = window.Combo(control::kChipList);
    // findText returns -1 when the name is missing, and QVERIFY then returns from this function.
    const int target = list->findText(name);
    QVERIFY(target >= 0);
    // One arrow key per step toward the target, until it is current.
    while (list->currentIndex() != target)
        QTest::keyClick(list, list->currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
}

void SelectFile(MainWindowHarness& harness, std::optional<std::filesystem::path> file) {
    // The queued file answers the file dialog that the click opens; nullopt cancels it.
    harness.prompts.QueueFile(std::move(file));
    QTest::mouseClick(harness.window->Button(control::kSelectFileButton), Qt::LeftButton);
}

std::vector<std::string> NoticesShown(const MainWindowHarness& harness) {
    std::vector<std::string> notices;
    // Only notices are kept, in the order they were shown; questions are skipped.
    for (const dialog::AskedPrompt& prompt : harness.prompts.Asked())
        if (prompt.type == dialog::AskedPrompt::Type::Notice) notices.push_back(prompt.text);
    return notices;
}

}  // namespace tovrin::testing
