#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/easypod/BurnerBackends.h"
#include "platform/text/UserText.h"

namespace tovrin::ui {

inline constexpr std::string_view kApplicationTitle = "Tovrin";
// The name of the single-instance lock.
inline constexpr std::string_view kInstanceLockName = "Tovrin";
inline constexpr std::string_view kAlreadyRunningText = TOVRIN_TEXT(
    "Tovrin",
    "程序已运行或程序刚刚关闭，请完成以下操作并重试：\n\n   1- 关闭已运行窗口 \n\n   2- 重新拔插USB");

// What the command line asks for:
//   tovrin [--program-dir DIR] [--burner SELECTOR] [--screenshot FILE] [--download]
//          [--dialog options|buffer|pins] [--job FILE|NAME] [--store STORE] [SOURCE]
struct StartOptions {
    std::filesystem::path programDirectory;  // empty: the executable's folder
    std::string burner;                      // empty: TOVRIN_BURNER, else usb
    std::filesystem::path screenshot;        // non-empty: render the window to this PNG and exit
    bool download = false;                   // with --screenshot: download after SOURCE first
    std::string dialog;                      // with --screenshot: render this secondary dialog instead
    std::optional<std::filesystem::path> source;
    std::string job;                            // a job file or a published job's NAME: operator mode
    std::optional<std::string> store;           // --store; else TOVRIN_STORE, else the default
    std::optional<std::string> allowedSigners;  // empty: the station's default places
};

// The application object: one running copy, then the main window until it
// ends. The start steps of the Windows original (common controls, ActiveX
// hosting, shell manager, registry key, restart manager) have no counterpart
// here and are left out.
class CVerantApp {
public:
    // usbBackend is the real burners' entry of the backend table, which only
    // the executable gives, since only it links hidapi.
    explicit CVerantApp(std::optional<easypod::BurnerBackendEntry> usbBackend = std::nullopt)
        : usbBackend_(std::move(usbBackend)) {}

    // Needs a QApplication. Returns the process's exit status.
    int Run(const std::vector<std::string>& arguments);
    int Run(const StartOptions& options);

    // Whether someone can answer a message box. By default no one can on a
    // platform that draws nowhere to be seen (offscreen, minimal); a run
    // with --screenshot never waits for an answer either.
    void SetAttended(bool attended) { attended_ = attended; }

private:
    std::optional<easypod::BurnerBackendEntry> usbBackend_;
    std::optional<bool> attended_;
};

// --help and --version are answered before any window system is opened, so
// that they work without a display: the exit status when arguments ask for
// one of them, nullopt otherwise.
std::optional<int> AnswerWithoutDisplay(const std::vector<std::string>& arguments);

}  // namespace tovrin::ui
