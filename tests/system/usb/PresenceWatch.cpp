// The main window offscreen with a real burner, watched as its own tests
// watch it: each change of the connection text (1051), the download and
// chip-checksum buttons (1, 3) and the report box's last line (1005) is
// printed with the wall-clock time in milliseconds. Runs inside the USB tier's VM.
//   system_presence_watch PROGRAM_DIR SELECTOR SECONDS
#include <QApplication>
#include <QDateTime>
#include <QRegularExpression>
#include <QTimer>

#include <cstdio>
#include <iostream>
#include <string>

#include "burnersim/SimulatorBackend.h"
#include "platform/dialog/Dialog.h"
#include "platform/dialog/ScriptedPrompts.h"
#include "platform/easypod/BurnerBackends.h"
#include "platform/easypod/hidapi/UsbBackend.h"
#include "platform/system/ProgramPaths.h"
#include "ui/CVerantDlg.h"

namespace {

// How often the watcher looks: well under the second the window may take.
constexpr int kLookEveryMs = 20;

QString LastLine(const QString& text) {
    const QStringList lines = text.split(QRegularExpression("[\r\n]+"), Qt::SkipEmptyParts);
    return lines.isEmpty() ? QString() : lines.last().trimmed();
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 4) {
        std::cerr << "usage: system_presence_watch PROGRAM_DIR SELECTOR SECONDS\n";
        return 2;
    }
    using namespace tovrin;
    const auto table =
        easypod::MakeBurnerBackendTable(easypod::UsbBurnerBackend(), burnersim::SimulatorBackend({}));
    const auto targets = easypod::SelectBurners(argv[2], table);
    if (!targets || targets->size() != 1) {
        std::cerr << "system_presence_watch: " << (targets ? "choose one burner" : targets.error().message)
                  << "\n";
        return 1;
    }
    auto backend = easypod::OpenBurner(targets->front(), table);
    if (!backend) {
        std::cerr << "system_presence_watch: " << backend.error().message << "\n";
        return 1;
    }
    dialog::ScriptedPrompts prompts;
    ui::CVerantDlg window({ProgramPaths::Resolve(argv[1]), prompts, (*backend)->Transport()});
    window.Initialize();
    window.show();

    QString last;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        const QString state = QString("status=%1 download=%2 checksum=%3 report=%4")
                                  .arg(window.ControlText(1051))
                                  .arg(window.Control(1)->isEnabled())
                                  .arg(window.Control(3)->isEnabled())
                                  .arg(LastLine(window.ControlText(1005)));
        if (state == last) return;
        last = state;
        std::printf("%lld %s\n", static_cast<long long>(QDateTime::currentMSecsSinceEpoch()),
                    state.toStdString().c_str());
        std::fflush(stdout);
    });
    look.start(kLookEveryMs);
    QTimer::singleShot(std::stoi(argv[3]) * 1000, &app, &QApplication::quit);
    return app.exec();
}
