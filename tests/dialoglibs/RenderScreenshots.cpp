// Renders the three dialogs as the README shows them:
//   dialoglibs_screenshots_test OUTPUT_DIR OPTIONS_INI DEVICE_BASE_DIR
#include <QApplication>
#include <cstdio>
#include <filesystem>

#include "devicesel/PickwellDlg.h"
#include "optionlib/ConfigBitsDlg.h"
#include "platform/dialog/Screenshot.h"

namespace {

// Prints the file and the error on failure and returns false, so main can go on to render the
// rest.
bool Save(QWidget& widget, const std::filesystem::path& file) {
    const tovrin::Status status = tovrin::dialog::SaveWidgetPng(widget, file);
    if (!status) std::fprintf(stderr, "%s: %s\n", file.c_str(), status.error().message.c_str());
    return status.ok();
}

}  // namespace

int main(int argc, char** argv) {
    // A usage error exits with 2, which keeps it apart from a failed render that exits with 1.
    if (argc != 4) {
        std::fprintf(stderr, "usage: dialoglibs_screenshots_test OUTPUT_DIR OPTIONS_INI DEVICE_BASE_DIR\n");
        return 2;
    }
    QApplication application(argc, argv);
    const std::filesystem::path output = argv[1];
    using tovrin::optionlib::CConfigBitsDlg;
    using tovrin::optionlib::Variant;
    bool ok = true;

    // Both dialogs are built from the same options file; the last argument is the value the dialog
    // starts from.
    CConfigBitsDlg ryl(Variant::Ryl, argv[2], {}, 0);
    ryl.Initialize();
    // Save comes first in the && so every dialog is rendered even after an earlier one fails.
    ok = Save(ryl, output / "ryl-configuration-bits.png") && ok;

    CConfigBitsDlg mard(Variant::Mard, argv[2], {}, 0x3FF7);
    mard.Initialize();
    ok = Save(mard, output / "mard-configuration-bits.png") && ok;

    // The device dialog lists the given base folder with Q3L88 preselected.
    tovrin::devicesel::CPickwellDlg pickwell(argv[3], "Q3L88");
    pickwell.Initialize();
    ok = Save(pickwell, output / "pickwell.png") && ok;
    return ok ? 0 : 1;
}
