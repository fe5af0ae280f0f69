/*
 * Starts the desktop program. The argument list is parsed into options, the language is chosen,
 * and flags that only work with --screenshot are checked. Run(options) then takes the
 * single-instance lock, opens the one burner that is named, resolves the program folders, and
 * checks the station's rules and any job before the main window is built. A screenshot run drives
 * the window directly and renders a PNG. An attended run queues the job and source on zero-delay
 * timers and runs the window modally. AnswerWithoutDisplay lets help and version be answered
 * before any display is needed.
 */
#include "ui/CVerantApp.h"

#include <CLI/CLI.hpp>
#include <QApplication>
#include <QGuiApplication>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <ctime>
#include <iostream>

#include "burnersim/SimulatorBackend.h"
#include "image/ControlIds.h"
#include "platform/dialog/QtPrompts.h"
#include "platform/dialog/Screenshot.h"
#include "platform/dialog/TextConversion.h"
#include "platform/easypod/BurnerBackends.h"
#include "platform/system/ExitCode.h"
#include "platform/system/InstanceLock.h"
#include "platform/system/ProgramPaths.h"
#include "platform/translation/Catalogue.h"
#include "production/StationConfig.h"
#include "production/job/JobVerification.h"
#include "production/journal/StationRecording.h"
#include "ui/CDlgBuf.h"
#include "ui/CDlgOpt.h"
#include "ui/CVerantDlg.h"
#include "ui/OSset.h"
#include "ui/Version.h"

namespace tovrin::ui {

namespace {

// Prompts of an unattended run (screenshots): notices go to standard error,
// the confirmations are taken, the source is never overwritten.
class UnattendedPrompts final : public dialog::PromptService {
public:
    // Each notice becomes one line on standard error with a "tovrin: " prefix; the icon is
    // ignored.
    void Notify(std::string_view text, dialog::PromptIcon) override {
        std::cerr << "tovrin: " << dialog::ToUtf8(dialog::WithLineFeeds(dialog::FromUtf8(text))) << "\n";
    }
    // Every question is answered yes except OverwriteSource, which is answered no.
    bool Ask(int kind, std::string_view, dialog::PromptIcon) override {
        return kind != static_cast<int>(image::Question::OverwriteSource);
    }
    // No file is ever chosen, so any flow that needs a path ends as if the user had cancelled.
    std::optional<std::filesystem::path> ChooseFileToOpen(const dialog::FileDialogRequest&) override {
        return std::nullopt;
    }
    std::optional<std::filesystem::path> ChooseFileToSave(const dialog::FileDialogRequest&) override {
        return std::nullopt;
    }
};

// The secondary dialogs a screenshot can show: the main window's button that
// opens each and the template it is built on.
struct DialogShot {
    // These names are also the only values --dialog accepts, since the parser builds its allowed
    // list from this table.
    std::string_view name;
    int button;
    int templateId;
};
constexpr DialogShot kDialogShots[] = {
    {"options", control::kConfigurationButton, kOptionDialogTemplate.id},
    {"buffer", control::kDataBufferButton, kDataBufferTemplate.id},
    {"pins", control::kPinTestButton, kPinTestTemplate.id},
};

// Returns null for an unknown name. RunUnattended dereferences the result because the parser has
// already limited --dialog to these names.
const DialogShot* FindDialogShot(std::string_view name) {
    for (const DialogShot& shot : kDialogShots)
        if (shot.name == name) return &shot;
    return nullptr;
}

// Presses the dialog's button and renders the window it opens, from inside
// its modal run when it has one; then closes it.
Status SaveDialogPng(CVerantDlg& window, const DialogShot& shot, const std::filesystem::path& file) {
    // This error stays in place when no visible dialog built on the expected template turns up
    // after the click.
    Status saved = Error{"the dialog did not open"};
    // The timer is queued before the click. A modal dialog's own event loop then runs it while the
    // dialog is visible, and the click only returns once done ends that loop. A modeless dialog's
    // timer runs in the processEvents that follows the click.
    QTimer::singleShot(0, &window, [&] {
        for (dialog::Dialog* opened : window.findChildren<dialog::Dialog*>()) {
            if (opened->Template().id != shot.templateId || !opened->isVisible()) continue;
            // Pending events are processed so the dialog is laid out and painted before it is
            // rendered.
            QApplication::processEvents();
            saved = dialog::SaveWidgetPng(*opened, file);
            opened->done(QDialog::Rejected);
            return;
        }
    });
    window.PushButton(shot.button)->click();
    QApplication::processEvents();
    return saved;
}

// The job a window runs, verified at this station, and the store that
// counts its quantity.
struct StationJobRun {
    std::unique_ptr<production::journal::StationRecording> recording;
    std::optional<production::job::VerifiedJob> job;
    std::string source;  // the file, or the store's job for a NAME
    std::string burner;  // as the records name it
};

// The job a --job argument names: a file, verified before any store is
// opened, or the store's newest published version of a NAME, verified here.
Status TakeJob(const StartOptions& options, const signature::AllowedSigners& signers,
               const ProgramPaths& paths, StationJobRun& run) {
    // The same moment, in seconds since the epoch, is used by both the file verification and the
    // published-job verification.
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    const bool file = production::journal::NamesJobFile(options.job);
    // A job file is verified before any store is opened, so a bad file fails without touching the
    // store.
    if (file) {
        auto verified = production::job::VerifyJobFile(options.job, signers, now);
        if (!verified) return verified.error();
        run.job = std::move(*verified);
        run.source = options.job;
    }
    // A job's quantity is counted in the store, so a job always has one.
    production::journal::RecordingPlace place;
    place.storeOption = options.store;
    place.stateFolder = paths.StateFolder();
    auto recording = production::journal::OpenStationRecording(std::move(place));
    if (!recording) return recording.error();
    run.recording = std::move(*recording);
    // A file job is complete at this point. Otherwise the NAME is looked up in the store that was
    // just opened.
    if (file) return Status::Ok();
    auto published = production::journal::TakePublishedJob(*run.recording->store, options.job, signers, now);
    if (!published) return Error{"job " + options.job + ": " + published.error().message};
    run.job = std::move(*published);
    run.source = "job:" + options.job;
    return Status::Ok();
}

// The store's count of the job; a used-up quantity still opens the window,
// which then refuses each download.
Status CountInStore(StationJobRun& run) {
    const production::job::VerifiedJob& verified = *run.job;
    // A job with a serial block is refused outright, whatever its admission would have been.
    if (verified.job.document.serialBlock > 0)
        return Error{
            "the job gives each burner its own block of rolling codes; run it with tovrin-cli "
            "download --job"};
    const production::journal::JobAdmission admitted =
        production::journal::AdmitJob(*run.recording->store, verified);
    // Only a retired job and a store failure stop the run. None and QuantityReached both go on to
    // record the job.
    switch (admitted.refusal) {
        case production::journal::JobRefusal::None:
        case production::journal::JobRefusal::QuantityReached:
            break;
        case production::journal::JobRefusal::Retired:
            return Error{"the job " + verified.job.document.name + " (sha256 " + verified.job.sha256 +
                         ") was retired at " + admitted.message};
        case production::journal::JobRefusal::StoreFailed:
            return Error{admitted.message};
    }
    // The job is recorded against the station's recording only after it has been admitted.
    production::journal::RecordForJob(*run.recording, verified);
    return Status::Ok();
}

// The station's rules and the job it runs, checked before the window opens;
// nullopt when the window may open, else the exit status after saying why.
std::optional<int> RefusedJob(const StartOptions& options, const ProgramPaths& paths, StationJobRun& run) {
    // A station configuration that does not load stops every run, including one without --job.
    auto station = production::LoadStationConfig(production::StationConfigPath());
    if (!station) {
        std::cerr << "tovrin: station configuration: " << station.error().message << "\n";
        return kExitFailed;
    }
    // Without --job, only require-job matters, and no signers are loaded.
    if (options.job.empty()) {
        if (!station->requireJob) return std::nullopt;
        std::cerr << "tovrin: this station runs jobs only (require-job=true in "
                  << production::StationConfigPath() << "): give --job FILE|NAME\n";
        return kExitUsage;
    }
    auto signers = production::job::LoadStationSigners(options.allowedSigners);
    if (!signers) {
        std::cerr << "tovrin: allowed signers: " << signers.error().message << "\n";
        return kExitFailed;
    }
    // Skipped signer entries only produce warnings; the signers that were read are still used.
    for (const std::string& skipped : signers->skipped)
        std::cerr << "tovrin: warning: allowed_signers " << skipped << " (skipped, not trusted)\n";
    if (Status taken = TakeJob(options, *signers, paths, run); !taken) {
        std::cerr << "tovrin: " << taken.error().message << "; nothing was sent\n";
        return kExitFailed;
    }
    if (Status counted = CountInStore(run); !counted) {
        std::cerr << "tovrin: " << counted.error().message << "; nothing was sent\n";
        return kExitFailed;
    }
    return std::nullopt;
}

// Runs the window without an event loop of its own: set up, show, load the catalogue, wait for the
// start's exchanges, then run the job, open the source and download as asked, and finally render
// the PNG. Returns 0 once the file is written.
int RunUnattended(CVerantDlg& window, const StartOptions& options, const StationJobRun& run) {
    window.Initialize();
    window.show();
    window.EnsureCatalogueLoaded();
    // The start's probe, so that the picture shows the burner as it is.
    window.WaitForExchanges();
    if (run.job) {
        // A job that does not load ends the run with no picture.
        if (!window.RunJob(run.job->job.document, run.source)) return kExitFailed;
        window.CountJob(*run.recording, *run.job, run.source, run.burner);
    }
    if (options.source) window.OpenSource(*options.source);
    if (options.download) {
        if (!window.Workbench().BurnerPresent()) {
            std::cerr << "tovrin: --download: no burner answers\n";
            return kExitFailed;
        }
        // Here accept starts the download, and the wait that follows lets its exchanges finish
        // before the window is rendered.
        window.accept();
        window.WaitForExchanges();
    }
    // Pending repaints are handled so the rendering shows the window's current state.
    QApplication::processEvents();
    if (!options.dialog.empty()) {
        if (Status saved = SaveDialogPng(window, *FindDialogShot(options.dialog), options.screenshot);
            !saved) {
            std::cerr << "tovrin: " << saved.error().message << "\n";
            return kExitFailed;
        }
    } else if (Status saved = dialog::SaveWidgetPng(window, options.screenshot); !saved) {
        std::cerr << "tovrin: " << saved.error().message << "\n";
        return kExitFailed;
    }
    std::cerr << "tovrin: wrote " << options.screenshot.string() << "\n";
    return 0;
}

// The command line of the desktop program; what it asks for lands in
// options and source.
struct CommandLine {
    // The "tovrin" given here is the program name used in help text.
    CLI::App cli{"Tovrin: prepares programming images and downloads them to the burner", "tovrin"};
    StartOptions options;
    std::string source;
    // Left empty when not given, so the language comes from the environment or the locale instead.
    std::optional<std::string> language;

    CommandLine() {
        // Named as tovrin-cli and tovrin-burnersim name themselves.
        cli.set_version_flag("--version", "tovrin " + std::string(kVersion));
        cli.add_option(
            "--program-dir", options.programDirectory,
            "folder with Device/, Pats/, Version.TXT and LastSelChip.TXT (default: the program's own)");
        cli.add_option(
            "--burner", options.burner,
            "usb, usb:SERIAL, usb:/dev/hidrawN, sim or sim:SOCKET (default: TOVRIN_BURNER, else usb)");
        cli.add_option("--screenshot", options.screenshot,
                       "render the window after start (and SOURCE) to this PNG file, then exit");
        cli.add_flag(
            "--download", options.download,
            "with --screenshot: download after SOURCE (confirmations taken, source not overwritten)");
        // The --dialog values are built from kDialogShots so the accepted names and
        // FindDialogShot's lookup always match.
        std::vector<std::string> dialogNames;
        for (const DialogShot& shot : kDialogShots) dialogNames.emplace_back(shot.name);
        cli.add_option("--dialog", options.dialog,
                       "with --screenshot: render the dialog of a button instead: options (配置字), buffer "
                       "(缓冲区) or pins (OS 设置)")
            ->check(CLI::IsMember(dialogNames));
        cli.add_option("--language", language,
                       "zh or en (default: TOVRIN_LANGUAGE, else the locale: zh*, C and POSIX give zh, "
                       "any other en)")
            ->check(CLI::IsMember({"zh", "en"}));
        cli.add_option("SOURCE", source, "a .hex or .qvb file to open after start");
        cli.add_option("--job", options.job,
                       "run a signed job in operator mode, every setting the job's: a .tovjob FILE, or the "
                       "NAME of a job published in the store");
        cli.add_option("--store", options.store,
                       "the production store that counts a job's quantity: a SQLite file or a postgresql:// "
                       "URI (default: TOVRIN_STORE, else production.db in the state folder)");
        cli.add_option("--allowed-signers", options.allowedSigners,
                       "the signers a job is accepted from (default: /etc/tovrin/allowed_signers, then the "
                       "user's config folder)");
    }

    // The exit status when parsing ends the run (help, version, a usage error).
    std::optional<int> Parse(const std::vector<std::string>& arguments) {
        // The pointers refer into the caller's strings, which outlive the parse. The first element
        // is taken as the program's name.
        std::vector<const char*> argv;
        for (const std::string& argument : arguments) argv.push_back(argument.c_str());
        try {
            cli.parse(static_cast<int>(argv.size()), argv.data());
        } catch (const CLI::ParseError& error) {
            // cli.exit prints the help, version or error. An exit code of 0 (help or version)
            // passes through, and any other code becomes kExitUsage.
            return cli.exit(error) == 0 ? 0 : kExitUsage;
        }
        return std::nullopt;
    }
};

// Platforms that show nothing a user could answer.
bool PlatformDrawsUnseen() {
    // These are the names of Qt's platform plugins that draw without a visible screen.
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

}  // namespace

std::optional<int> AnswerWithoutDisplay(const std::vector<std::string>& arguments) {
    // The first argument, the program's name, is skipped. For {"tovrin", "--version"} the version
    // is printed and 0 returned; without a help or version flag the result is nullopt and the
    // caller goes on to start the display.
    const bool asks =
        std::any_of(arguments.begin() + (arguments.empty() ? 0 : 1), arguments.end(),
                    [](const std::string& a) { return a == "--help" || a == "-h" || a == "--version"; });
    if (!asks) return std::nullopt;
    CommandLine line;
    return line.Parse(arguments);
}

int CVerantApp::Run(const std::vector<std::string>& arguments) {
    CommandLine line;
    if (const std::optional<int> ended = line.Parse(arguments)) return *ended;
    StartOptions& options = line.options;
    translation::UseLanguageOfEnvironment(line.language, "tovrin", std::cerr);
    // --download and --dialog only have meaning in a screenshot run, so giving either one alone is
    // a usage error.
    if (options.download && options.screenshot.empty()) {
        std::cerr << "tovrin: --download needs --screenshot\n";
        return kExitUsage;
    }
    if (!options.dialog.empty() && options.screenshot.empty()) {
        std::cerr << "tovrin: --dialog needs --screenshot\n";
        return kExitUsage;
    }
    // The source is made absolute against the directory the program was started in.
    if (!line.source.empty()) options.source = std::filesystem::absolute(line.source);
    return Run(options);
}

int CVerantApp::Run(const StartOptions& options) {
    dialog::QtPrompts prompts;
    prompts.SetApplicationTitle(std::string(kApplicationTitle));

    const bool unattendedRun = !options.screenshot.empty();
    // attended_ overrides the platform check when set, and a screenshot run is never attended. On
    // the offscreen platform with no override, attended is false.
    const bool attended = attended_.value_or(!PlatformDrawsUnseen()) && !unattendedRun;
    // The lock object lives until Run returns, so the instance stays held for the whole window's
    // run.
    const InstanceLock lock = InstanceLock::Acquire(kInstanceLockName);
    if (lock.IsSecondInstance()) {
        // A box no one can answer would keep the run waiting for ever.
        if (attended)
            prompts.Notify(text::UserText(kAlreadyRunningText), dialog::PromptIcon::Warning);
        else
            std::cerr << "tovrin: " << text::UserText(kAlreadyRunningText) << "\n";
        return kExitFailed;
    }

    const easypod::BurnerBackendTable table =
        easypod::MakeBurnerBackendTable(usbBackend_, burnersim::SimulatorBackend({}));
    const easypod::SoleBurner burner = easypod::OpenSoleBurner(options.burner, table, "the window");
    // A target with no connection means the named burner failed to open, which is kExitFailed. No
    // target at all means --burner itself was not understood, which is kExitUsage.
    if (!burner.connection) {
        std::cerr << "tovrin: " << (burner.target ? "" : "--burner: ") << burner.error << "\n";
        return burner.target ? kExitFailed : kExitUsage;
    }

    const ProgramPaths paths = ProgramPaths::Resolve(options.programDirectory);
    StationJobRun run;
    // A refused station rule or job ends the run before any window is created.
    if (const std::optional<int> refused = RefusedJob(options, paths, run)) return *refused;
    UnattendedPrompts unattended;
    // A screenshot run uses UnattendedPrompts, so no prompt box can wait for an answer no one will
    // give.
    dialog::PromptService& used = unattendedRun ? static_cast<dialog::PromptService&>(unattended) : prompts;
    used.SetApplicationTitle(std::string(kApplicationTitle));

    CVerantDlg window({paths, used, burner.connection->Transport()});
    prompts.SetParentWindow(&window);
    run.burner = burner.target->label;
    if (unattendedRun) return RunUnattended(window, options, run);
    // The job and the source run from the window's own event loop once exec starts, with the job
    // queued first. The job's lambda captures run by reference, which is valid because Run does
    // not return until exec ends.
    if (run.job)
        QTimer::singleShot(0, &window, [&window, &run] {
            // A job that does not load here leaves nothing to run.
            if (!window.RunJob(run.job->job.document, run.source)) return window.done(kExitFailed);
            window.CountJob(*run.recording, *run.job, run.source, run.burner);
        });

    if (options.source) {
        const std::filesystem::path source = *options.source;
        // The path is copied into the lambda, so it does not depend on the options after Run
        // returns.
        QTimer::singleShot(0, &window, [&window, source] { window.OpenSource(source); });
    }
    window.exec();
    return 0;
}

}  // namespace tovrin::ui
