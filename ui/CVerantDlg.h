#pragma once

#include <QMenu>
#include <QThread>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "burner/LinkResults.h"
#include "catalogue/CatalogueLoader.h"
#include "image/StatusLog.h"
#include "image/Workbench.h"
#include "platform/dialog/Dialog.h"
#include "platform/dialog/PromptService.h"
#include "platform/easypod/HidTransport.h"
#include "production/job/JobDocument.h"
#include "production/job/JobVerification.h"
#include "production/journal/StationRecording.h"
#include "ui/MainDialogTemplate.h"
#include "ui/OptionBytesChannel.h"

class QCloseEvent;
class QContextMenuEvent;
class QDragEnterEvent;
class QDropEvent;
class QPaintEvent;

namespace tovrin::ui {

class CProgress;
class LinkWorker;
class OSset;
class SaveJobDialog;

// System-menu command of the about box.
inline constexpr int kAboutCommand = 0x10;
inline constexpr std::string_view kAboutMenuText = "&About Verant...";

inline constexpr std::string_view kSourceFileFilter =
    "QVB Files (*.qvb)|*.qvb|Hex Files (*.hex)|*.hex|All Files (*.*)|*.*||";
inline constexpr std::string_view kJobFileFilter = "Job Files (*.tovjob)|*.tovjob|All Files (*.*)|*.*||";

struct MainDialogSetup {
    ProgramPaths paths;
    dialog::PromptService& prompts;
    easypod::HidTransport& transport;
};

// The main window: moves values between its controls and the Workbench,
// applies the control states the Workbench computes, and runs each exchange
// with the burner on the link's own thread.
class CVerantDlg : public dialog::Dialog {
    Q_OBJECT
public:
    explicit CVerantDlg(MainDialogSetup setup, QWidget* parent = nullptr);
    ~CVerantDlg() override;

    // The option dialogs' synchronous call with the OptionByteBuffer they
    // changed: takes it into the header and shows it. Returns 0; nonzero
    // when a download under way refused it, after saying so.
    int ReceiveOptionBytes(std::span<const uint8_t> optionBytes);
    // The select-file command once a file is chosen (also the command line's
    // SOURCE and a file dropped on the window).
    void OpenSource(const std::filesystem::path& path);
    // Operator mode: the job's settings, verified by the caller, and every
    // settings control disabled for good; the caption and the report name
    // the job. False, after saying why, when the job does not load here.
    bool RunJob(const production::job::JobDocument& job, const std::string& source);
    // Operator mode's count of the job's quantity: each download holds a
    // chip in recording's store before anything is sent and settles it as
    // it ends; the caption shows what is left. recording and job must
    // outlive the window. burner is the burner's name in the records.
    void CountJob(production::journal::StationRecording& recording, const production::job::VerifiedJob& job,
                  const std::string& source, std::string burner);
    // Chips of the job's quantity left, as the store last said; none
    // without a counted job.
    std::optional<int64_t> QuotaLeft() const { return quotaLeft_; }
    // The context menu's "save as job": asks for the file and the job's
    // fields, then writes the job of the current settings; the file written.
    std::optional<std::filesystem::path> SaveAsJob();
    // Called with the fields dialog before it runs (tests fill it in).
    std::function<void(SaveJobDialog&)> openSaveJobDialog;
    // The window's timers: timer 1 starts a presence probe, unless an
    // exchange runs; other ids do nothing.
    void OnTimer(int timerId);
    // A report in the StatusLog (edit 1005), with its time-stamp line.
    void ReportStatus(std::string_view text);
    // Applies the Workbench's control states to the controls.
    void ApplyControlStates();

    // Whether an exchange with the burner runs or waits on the link's thread.
    bool ExchangeRunning() const { return exchangesPending_ > 0; }
    // Handles events until no exchange runs (unattended runs, tests).
    void WaitForExchanges();
    bool DownloadActive() const { return workbench_ && workbench_->DownloadActive(); }

    // The catalogue loads on another thread once the window is first shown;
    // whatever needs it earlier waits for it here, so the steps after the
    // load keep their order.
    void EnsureCatalogueLoaded();
    bool CatalogueLoaded() const { return catalogueLoaded_; }

    image::Workbench& Workbench() {
        EnsureCatalogueLoaded();
        return *workbench_;
    }
    dialog::PromptService& Prompts() { return prompts_; }
    CProgress* Progress() const { return progress_; }
    QMenu* SystemMenu() const { return systemMenu_; }
    QTimer& ProbeTimer() { return probeTimer_; }
    const std::vector<catalogue::SkippedDefinitionFile>& SkippedDefinitions() {
        EnsureCatalogueLoaded();
        return load_.skipped;
    }

    // The secondary dialogs of buttons 5, 6 and 1055; each runs after the
    // header was built. They open the dialogs below unless replaced.
    std::function<void()> openConfigurationWords;
    std::function<void()> openDataBuffer;
    std::function<void()> openPinTest;

    // The configuration-word dialog, modal.
    void OpenConfigurationWords();
    // The data-buffer view, modal: takes the image's header as the saved one first.
    void OpenDataBuffer();
    // A further pin-test window, modeless; it lives as long as this window.
    OSset* OpenPinTest();
    // What the option dialogs read and hand back through ReceiveOptionBytes.
    OptionBytesChannel OptionChannel();

public slots:
    // Enter and button 1: the download command.
    void accept() override;
    // Escape: held off, as the close box is, while an exchange runs.
    void reject() override;
    void OnSysCommand(int command);

protected:
    void OnInitDialog() override;
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void OnSelectFile();
    void OnChipChange(int position);
    void OnDownload();
    void OnChipChecksum();
    void OnHeaderControlClicked();
    void OnSecondaryDialog(const std::function<void()>& open);
    void StartCatalogueLoad();
    void FitFirmwareVersion(const QString& text);

    // Control values -> Workbench member values, and back.
    void ControlsToState();
    void StateToControls();
    void ShowHeaderTexts();

    // Exchanges: each runs on the link's thread; the probe timer stands
    // still from the first to the end of the last.
    void RunOnLink(const std::function<void(LinkWorker&)>& exchange);
    void ShowPresence(const burner::Presence& presence);
    void ShowProgress(std::size_t done, std::size_t total);
    void DownloadEnded(const burner::DownloadOutcome& outcome, const std::string& notice);
    void ExchangeEnded();
    // A file may change the Workbench now: not while a download runs.
    bool MayTakeFiles() const { return workbench_ && workbench_->MayChangeImage(); }
    // A held chip of the job's quantity, settled with the download's outcome.
    void SettleJobChip(const burner::DownloadOutcome& outcome, const std::string& notice);
    // The chips left, in the caption and, unless a download's outcome is
    // what the operator must read there now, in the report.
    void ShowQuotaLeft(bool inReport = true);

    dialog::PromptService& prompts_;
    ProgramPaths paths_;
    easypod::HidTransport& transport_;
    catalogue::CatalogueLoad load_;
    std::unique_ptr<image::Workbench> workbench_;
    image::StatusLog statusLog_;
    QTimer probeTimer_;
    CProgress* progress_ = nullptr;
    QMenu* systemMenu_ = nullptr;
    QAction* saveAsJob_ = nullptr;
    QThread linkThread_;
    LinkWorker* link_ = nullptr;  // lives on linkThread_, deleted when it ends
    int exchangesPending_ = 0;
    // The close box or Escape came while an exchange ran: taken when it ends.
    bool closePending_ = false;
    bool rejectPending_ = false;
    bool catalogueLoaded_ = false;
    std::future<catalogue::CatalogueLoad> pendingLoad_;
    QString plainCaption_;  // the caption before a job named itself in it
    std::string jobCaption_;
    production::journal::StationRecording* recording_ = nullptr;
    std::string jobSha256_;
    std::unique_ptr<production::journal::SoleBurnerJobCount> jobCount_;
    bool chipHeld_ = false;
    std::chrono::steady_clock::time_point downloadStarted_;
    std::optional<int64_t> quotaLeft_;
};

}  // namespace tovrin::ui
