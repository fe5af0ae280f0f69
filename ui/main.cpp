#include <QApplication>
#include <string>
#include <vector>

#include "platform/easypod/hidapi/UsbBackend.h"
#include "ui/ApplicationIcon.h"
#include "ui/CVerantApp.h"

int main(int argc, char** argv) {
    if (const auto answered = tovrin::ui::AnswerWithoutDisplay(std::vector<std::string>(argv, argv + argc)))
        return *answered;
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tovrin"));
    // Every window, the dialogs' too, takes the application's icon; the
    // desktop file name lets a Wayland shell match the window to its entry.
    QApplication::setWindowIcon(tovrin::ui::ApplicationIcon());
    QApplication::setDesktopFileName(QStringLiteral("tovrin"));
    // QApplication has taken its own options out of argv by now.
    const std::vector<std::string> arguments(argv, argv + argc);
    tovrin::ui::CVerantApp app(tovrin::easypod::UsbBurnerBackend());
    return app.Run(arguments);
}
