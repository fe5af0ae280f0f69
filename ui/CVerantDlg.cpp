#include "ui/CVerantDlg.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QUrl>
#include <algorithm>
#include <climits>
#include <ctime>
#include <iostream>
#include <thread>

#include "burner/BurnerLink.h"
#include "image/ControlIds.h"
#include "image/ControlStates.h"
#include "image/DownloadPreparation.h"
#include "image/ImageForBurner.h"
#include "platform/dialog/CHexEdit.h"
#include "platform/dialog/TextConversion.h"
#include "platform/text/GbkText.h"
#include "platform/text/UserText.h"
#include "production/job/JobSettings.h"
#include "production/store/SeriesBlocks.h"
#include "ui/CAboutDlg.h"
#include "ui/CDlgBuf.h"
#include "ui/CDlgOpt.h"
#include "ui/CProgress.h"
#include "ui/LinkWorker.h"
#include "ui/OSset.h"
#include "ui/SaveJobDialog.h"

namespace tovrin::ui {

namespace {

constexpr std::string_view kInitialAddressText = "3FFF";
constexpr std::string_view kInitialValueText = "3FFFFFFF";
constexpr std::string_view kInitialStepText = "00000001";
const QString kBlankCaption = QStringLiteral(" ");
// QLineEdit keeps this many pixels beside its text, inside the margins.
constexpr int kLineEditTextPadding = 4;
constexpr qreal kSmallestFittedPointSize = 6;
constexpr qreal kFitStep = 0.5;

// Check boxes in the order of their member values.
struct FlagBox {
    int id;
    bool image::HeaderControls::*member;
};
constexpr FlagBox kFlagBoxes[] = {
    {control::kVerifyCheckbox, &image::HeaderControls::verify},
    {control::kProgramCheckbox, &image::HeaderControls::program},
    {control::kBlankCheckCheckbox, &image::HeaderControls::blankCheck},
    {control::kTestCheckbox, &image::HeaderControls::test},
    {control::kRollingCodeEnable, &image::HeaderControls::rollingCodeEnabled},
};

// The window goes on without it; the next start then selects the first chip.
void RememberSelectedChip(const ProgramPaths& paths, std::string_view chipName) {
    const Status written = image::WriteLastSelectedChip(paths, chipName);
    if (!written)
        std::cerr << "tovrin: cannot remember the selected chip: " << written.error().message << "\n";
}

// The download's questions through the window's prompts.
class PromptAsker final : public image::QuestionAsker {
public:
    explicit PromptAsker(dialog::PromptService& prompts) : prompts_(prompts) {}
    bool Ask(image::Question kind, std::string_view text) override {
        return prompts_.Ask(static_cast<int>(kind), text);
    }

private:
    dialog::PromptService& prompts_;
};

// Receives the end of a catalogue load on the window's thread. Never
// deleted: a load may end after its window, or the application, is gone.
QObject* LoadNotifier() {
    static QObject* const notifier = new QObject;
    return notifier;
}

// Lead of the report when a download is refused before anything is sent.
constexpr std::string_view kDownloadRefusedLead = TOVRIN_TEXT("Tovrin", "\r\n不能下载: ");
constexpr std::string_view kJobRefusedLead = TOVRIN_TEXT("Tovrin", "不能运行生产任务: ");

}  // namespace

CVerantDlg::CVerantDlg(MainDialogSetup setup, QWidget* parent)
    : dialog::Dialog(kMainDialogTemplate, parent),
      prompts_(setup.prompts),
      paths_(std::move(setup.paths)),
      transport_(setup.transport) {
    setAcceptDrops(true);
    // The controls stand where the template puts them; a larger window
    // would only show empty space.
    setFixedSize(size());
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    probeTimer_.setObjectName(QStringLiteral("timer1"));
    connect(&probeTimer_, &QTimer::timeout, this, [this] { OnTimer(control::kProbeTimerId); });
    connect(Combo(control::kFirmwareVersionList), &QComboBox::currentTextChanged, this,
            &CVerantDlg::FitFirmwareVersion);
    connect(PushButton(control::kSelectFileButton), &QPushButton::clicked, this, &CVerantDlg::OnSelectFile);
    connect(Combo(control::kChipList), &QComboBox::activated, this, &CVerantDlg::OnChipChange);
    connect(PushButton(control::kChipChecksumButton), &QPushButton::clicked, this,
            &CVerantDlg::OnChipChecksum);
    connect(Button(control::kRollingCodeEnable), &QAbstractButton::clicked, this,
            &CVerantDlg::OnHeaderControlClicked);
    // The address-count buttons exclude each other as one group, whatever
    // lies between them in the template.
    auto* addressCount = new QButtonGroup(this);
    addressCount->setExclusive(true);
    for (int radio : control::kAddressCountRadios) {
        addressCount->addButton(Button(radio));
        connect(Button(radio), &QAbstractButton::clicked, this, &CVerantDlg::OnHeaderControlClicked);
    }
    connect(PushButton(control::kConfigurationButton), &QPushButton::clicked, this,
            [this] { OnSecondaryDialog(openConfigurationWords); });
    connect(PushButton(control::kDataBufferButton), &QPushButton::clicked, this,
            [this] { OnSecondaryDialog(openDataBuffer); });
    connect(PushButton(control::kPinTestButton), &QPushButton::clicked, this,
            [this] { OnSecondaryDialog(openPinTest); });
    openConfigurationWords = [this] { OpenConfigurationWords(); };
    openDataBuffer = [this] { OpenDataBuffer(); };
    openPinTest = [this] { OpenPinTest(); };
}

CVerantDlg::~CVerantDlg() {
    // An exchange under way runs to its end; the link goes with its thread.
    linkThread_.quit();
    linkThread_.wait();
    // A catalogue load still under way is not waited for: it ends on its own
    // thread and finds the window gone.
}

void CVerantDlg::OnInitDialog() {
    probeTimer_.start(control::kProbeTimerPeriodMs);
    // Qt shows the application's name in place of an empty title; a blank
    // is the nearest to no caption that it leaves alone.
    const std::string caption = image::ReadWindowCaption(paths_);
    setWindowTitle(caption.empty() ? kBlankCaption : dialog::FromUtf8(caption));

    // The window manager owns the system menu here, so its additions are the
    // window's context menu.
    systemMenu_ = new QMenu(this);
    systemMenu_->setObjectName(QStringLiteral("systemMenu"));
    systemMenu_->setSeparatorsCollapsible(false);
    systemMenu_->addSeparator();
    QAction* about = systemMenu_->addAction(dialog::FromUtf8(kAboutMenuText));
    connect(about, &QAction::triggered, this, [this] { OnSysCommand(kAboutCommand); });
    saveAsJob_ = systemMenu_->addAction(dialog::FromUtf8(text::UserText(kSaveAsJobText)));
    connect(saveAsJob_, &QAction::triggered, this, [this] { SaveAsJob(); });

    progress_ = new CProgress(this);
    progress_->Initialize();
    progress_->hide();

    for (int edit : control::kAddressEdits) HexEdit(edit)->SetText(kInitialAddressText);
    HexEdit(control::kInitialValue)->SetDigitCount(image::HexField::kLongDigits);
    HexEdit(control::kInitialValue)->SetText(kInitialValueText);
    HexEdit(control::kStep)->SetDigitCount(image::HexField::kLongDigits);
    HexEdit(control::kStep)->SetText(kInitialStepText);

    link_ = new LinkWorker(transport_);
    link_->moveToThread(&linkThread_);
    connect(&linkThread_, &QThread::finished, link_, &QObject::deleteLater);
    connect(link_, &LinkWorker::Probed, this, &CVerantDlg::ShowPresence, Qt::QueuedConnection);
    connect(link_, &LinkWorker::Progress, this, &CVerantDlg::ShowProgress, Qt::QueuedConnection);
    connect(
        link_, &LinkWorker::Report, this, [this](const std::string& text) { ReportStatus(text); },
        Qt::QueuedConnection);
    connect(link_, &LinkWorker::DownloadEnded, this, &CVerantDlg::DownloadEnded, Qt::QueuedConnection);
    connect(link_, &LinkWorker::ExchangeEnded, this, &CVerantDlg::ExchangeEnded, Qt::QueuedConnection);
    linkThread_.setObjectName(QStringLiteral("burner link"));
    linkThread_.start();
}

// Deciphering hundreds of definitions takes longer than building and painting
// the window, and would slow the first paint down if it ran beside it; it
// starts on another thread once the window has been painted, and the window
// takes its result when it is done.
void CVerantDlg::paintEvent(QPaintEvent* event) {
    dialog::Dialog::paintEvent(event);
    if (!catalogueLoaded_ && !pendingLoad_.valid())
        QTimer::singleShot(0, this, [this] { StartCatalogueLoad(); });
}

void CVerantDlg::StartCatalogueLoad() {
    if (catalogueLoaded_ || pendingLoad_.valid()) return;
    std::packaged_task<catalogue::CatalogueLoad()> load(
        [paths = paths_] { return catalogue::LoadCatalogue(paths); });
    pendingLoad_ = load.get_future();
    // Detached, so that closing the window never waits for deciphering; the
    // window is told through the notifier, and only while it lives.
    std::thread([load = std::move(load), notifier = LoadNotifier(),
                 window = QPointer<CVerantDlg>(this)]() mutable {
        load();
        QMetaObject::invokeMethod(
            notifier,
            [window] {
                if (window) window->EnsureCatalogueLoaded();
            },
            Qt::QueuedConnection);
    }).detach();
}

void CVerantDlg::EnsureCatalogueLoaded() {
    Initialize();
    if (catalogueLoaded_) return;
    StartCatalogueLoad();
    load_ = pendingLoad_.get();
    catalogueLoaded_ = true;
    workbench_ = std::make_unique<image::Workbench>(paths_, load_.catalogue,
                                                    [this](std::string_view text) { ReportStatus(text); });
    const auto& entries = load_.catalogue.Entries();
    for (std::size_t position = 0; position < entries.size(); ++position)
        ComboInsert(control::kChipList, static_cast<int>(position), dialog::FromUtf8(entries[position].name));
    if (load_.initialSelection) {
        SetComboSelection(control::kChipList, static_cast<int>(*load_.initialSelection));
        workbench_->SelectInitialChip(*load_.initialSelection);
    }
    // The burner is taken as absent until the probe below has answered.
    StateToControls();
    // Device-interface notifications are not needed: the probe alone decides presence.
    RunOnLink([](LinkWorker& link) { link.Probe(); });
}

void CVerantDlg::OnTimer(int timerId) {
    if (timerId != control::kProbeTimerId) return;
    EnsureCatalogueLoaded();
    // The timer stands still during exchanges; a tick already queued must
    // not start a probe beside one either.
    if (ExchangeRunning()) return;
    RunOnLink([](LinkWorker& link) { link.Probe(); });
}

void CVerantDlg::RunOnLink(const std::function<void(LinkWorker&)>& exchange) {
    if (!link_) return;
    ++exchangesPending_;
    probeTimer_.stop();
    QMetaObject::invokeMethod(
        link_, [link = link_, exchange] { exchange(*link); }, Qt::QueuedConnection);
}

void CVerantDlg::ExchangeEnded() {
    if (exchangesPending_ > 0) --exchangesPending_;
    if (ExchangeRunning()) return;
    probeTimer_.start(control::kProbeTimerPeriodMs);
    if (rejectPending_) {
        rejectPending_ = false;
        reject();
    } else if (closePending_) {
        closePending_ = false;
        close();
    }
}

void CVerantDlg::WaitForExchanges() {
    while (ExchangeRunning()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// Every probe shows the connection text and the firmware list; the
// Workbench learns whether a burner answers, and a burner gone ends a
// download still marked as under way.
void CVerantDlg::ShowPresence(const burner::Presence& presence) {
    if (presence.present) {
        if (presence.changed && presence.firmware)
            ComboAdd(control::kFirmwareVersionList, dialog::FromUtf8(text::GbkToUtf8(*presence.firmware)));
        SetComboSelection(control::kFirmwareVersionList, 0);
        const bool showId = presence.changed && presence.burnerId;
        SetControlText(control::kConnectionText,
                       dialog::FromUtf8(showId ? burner::FormatConnectedWithId(*presence.burnerId)
                                               : text::UserText(burner::kConnectedText)));
    } else {
        ComboReset(control::kFirmwareVersionList);
        if (presence.changed)
            SetControlText(control::kConnectionText,
                           dialog::FromUtf8(text::UserText(burner::kNotConnectedText)));
    }
    if (!workbench_) return;
    workbench_->SetBurnerPresent(presence.present);
    if (!presence.present && presence.changed) workbench_->SetDownloadActive(false);
    ApplyControlStates();
}

// The progress window counts the image packets; it is hidden before the
// last one goes out.
void CVerantDlg::ShowProgress(std::size_t done, std::size_t total) {
    if (!progress_) return;
    const auto clamp = [](std::size_t value) {
        return static_cast<int>(std::min<std::size_t>(value, INT_MAX));
    };
    if (done == 0) {
        progress_->show();
        progress_->SetTotal(clamp(total));
    }
    progress_->ShowPosition(clamp(done));
    if (done + 1 == total) progress_->hide();
}

// Whatever the outcome, the download is over and the controls come back;
// a failure says why.
void CVerantDlg::DownloadEnded(const burner::DownloadOutcome& outcome, const std::string& notice) {
    if (workbench_) workbench_->SetDownloadActive(false);
    ApplyControlStates();
    if (chipHeld_) SettleJobChip(outcome, notice);
    if (outcome.Succeeded()) return;
    if (progress_) progress_->hide();
    if (notice.empty()) return;
    // The box belongs to the exchange: its loop takes the queued end of the
    // exchange, which must neither restart the probes nor take a pending
    // close until the box is dismissed.
    ++exchangesPending_;
    prompts_.Notify(notice);
    ExchangeEnded();
}

// The list is narrower than a firmware text in the installed faces, and an
// edit field shows the end of a text that does not fit: the text's own font
// shrinks until the whole of it shows, from its first letter.
void CVerantDlg::FitFirmwareVersion(const QString& text) {
    QComboBox* list = Combo(control::kFirmwareVersionList);
    QLineEdit* field = list->lineEdit();
    if (field == nullptr) return;
    QFont fitted = font();
    const QMargins margins = field->textMargins();
    const int room = field->width() - margins.left() - margins.right() - kLineEditTextPadding;
    while (fitted.pointSizeF() > kSmallestFittedPointSize &&
           QFontMetrics(fitted).horizontalAdvance(text) > room)
        fitted.setPointSizeF(fitted.pointSizeF() - kFitStep);
    field->setFont(fitted);
    field->setCursorPosition(0);
    list->setToolTip(text);
}

void CVerantDlg::ReportStatus(std::string_view text) {
    const image::StatusLog::Update update = statusLog_.Report(text);
    SetControlText(control::kStatusLog, dialog::FromUtf8(update.text));
    if (update.scrollLines > 0) ScrollEditLines(control::kStatusLog, update.scrollLines);
}

// The controls' values become the Workbench's through the same operations a
// command line uses; a control the Workbench refuses could not have changed.
// Texts typed under the states before a click go first, then the click's
// change of the address count or of the rolling code.
void CVerantDlg::ControlsToState() {
    const image::HeaderControls& controls = workbench_->Controls();
    const auto takeHex = [&](int editId, const image::HexField& field) {
        const std::string text = dialog::ToUtf8(ControlText(editId));
        if (text != field.Text()) (void)workbench_->SetHexField(editId, text);
    };
    for (std::size_t i = 0; i < control::kAddressEdits.size(); ++i)
        takeHex(control::kAddressEdits[i], controls.addresses[i]);
    takeHex(control::kInitialValue, controls.initialValue);
    takeHex(control::kStep, controls.step);
    for (const FlagBox& box : kFlagBoxes)
        if (box.id != control::kRollingCodeEnable && IsChecked(box.id) != controls.*box.member)
            (void)workbench_->SetFlag(box.id, IsChecked(box.id));
    for (std::size_t i = 0; i < control::kAddressCountRadios.size(); ++i)
        if (IsChecked(control::kAddressCountRadios[i]) && controls.addressCountIndex != static_cast<int>(i))
            (void)workbench_->SetAddressCount(static_cast<int>(i) + 1);
    if (IsChecked(control::kRollingCodeEnable) != controls.rollingCodeEnabled)
        (void)workbench_->SetRollingCodeEnabled(IsChecked(control::kRollingCodeEnable));
}

// The Workbench's values and every control state, in one step, so that no
// path leaves a value shown with the state of another.
void CVerantDlg::StateToControls() {
    const image::HeaderControls& controls = workbench_->Controls();
    for (const FlagBox& box : kFlagBoxes) SetChecked(box.id, controls.*box.member);
    const int index = std::clamp(controls.addressCountIndex, 0, 3);
    for (std::size_t i = 0; i < control::kAddressCountRadios.size(); ++i)
        SetChecked(control::kAddressCountRadios[i], static_cast<int>(i) == index);
    for (std::size_t i = 0; i < control::kAddressEdits.size(); ++i)
        HexEdit(control::kAddressEdits[i])->SetText(controls.addresses[i].Text());
    HexEdit(control::kInitialValue)->SetText(controls.initialValue.Text());
    HexEdit(control::kStep)->SetText(controls.step.Text());
    SetControlText(control::kSourcePathEdit, dialog::FromPath(workbench_->SourcePath()));
    if (const auto position = workbench_->SelectedPosition())
        SetComboSelection(control::kChipList, static_cast<int>(*position));
    ShowHeaderTexts();
    ApplyControlStates();
}

void CVerantDlg::ShowHeaderTexts() {
    SetControlText(control::kQvbChecksumText, dialog::FromUtf8(workbench_->QvbChecksumText()));
    SetControlText(control::kRomChecksumText, dialog::FromUtf8(workbench_->RomChecksumText()));
    SetControlText(control::kConfigurationText, dialog::FromUtf8(workbench_->ConfigurationDisplay()));
}

void CVerantDlg::ApplyControlStates() {
    if (!workbench_) return;
    dialog::Dialog::ApplyControlStates(workbench_->ControlStates());
}

void CVerantDlg::OnSelectFile() {
    EnsureCatalogueLoaded();
    if (!MayTakeFiles()) return;
    dialog::FileDialogRequest request;
    request.filter = kSourceFileFilter;
    request.defaultExtension = "*.qvb";
    request.initialFileName = "*.qvb";
    const std::optional<std::filesystem::path> chosen = prompts_.ChooseFileToOpen(request);
    if (!chosen) return;
    OpenSource(*chosen);
}

void CVerantDlg::OpenSource(const std::filesystem::path& path) {
    EnsureCatalogueLoaded();
    if (!MayTakeFiles()) return;
    ControlsToState();
    const image::SelectFileReport report = workbench_->SelectSourceFile(path);
    ReportStatus(report.statusText);
    // A project file may have changed the chip, even one that was refused.
    StateToControls();
    if (report.messageBoxText) prompts_.Notify(*report.messageBoxText);
}

bool CVerantDlg::RunJob(const production::job::JobDocument& job, const std::string& source) {
    EnsureCatalogueLoaded();
    if (!MayTakeFiles()) return false;
    ControlsToState();
    if (Status applied = production::job::ApplyJob(*workbench_, job, source); !applied) {
        const std::string refusal = text::UserText(kJobRefusedLead) + applied.error().message;
        ReportStatus(refusal);
        prompts_.Notify(refusal);
        StateToControls();
        return false;
    }
    workbench_->SetOperatorMode(true);
    StateToControls();
    if (saveAsJob_) saveAsJob_->setEnabled(false);
    jobCaption_ = production::job::JobCaption(job);
    plainCaption_ = windowTitle();
    setWindowTitle(plainCaption_ + QStringLiteral("  ") + dialog::FromUtf8(jobCaption_));
    ReportStatus(jobCaption_);
    return true;
}

std::optional<std::filesystem::path> CVerantDlg::SaveAsJob() {
    EnsureCatalogueLoaded();
    if (!workbench_ || workbench_->OperatorMode() || workbench_->DownloadActive()) return std::nullopt;
    ControlsToState();
    dialog::FileDialogRequest request;
    request.filter = kJobFileFilter;
    request.defaultExtension = "*.tovjob";
    request.initialFileName = "*.tovjob";
    const std::optional<std::filesystem::path> chosen = prompts_.ChooseFileToSave(request);
    if (!chosen) return std::nullopt;
    SaveJobDialog fields(this);
    if (openSaveJobDialog) openSaveJobDialog(fields);
    if (fields.exec() != QDialog::Accepted) return std::nullopt;
    production::job::JobTerms terms = fields.Terms();
    terms.name = chosen->stem().string();
    terms.serialSeries = std::string(production::store::kDefaultSeries);
    terms.createdAt = static_cast<int64_t>(std::time(nullptr));
    auto written = production::job::CreateJobFile(*workbench_, terms, *chosen);
    // Making the job builds the header, as a download does.
    StateToControls();
    if (!written) {
        ReportStatus(written.error().message);
        prompts_.Notify(written.error().message);
        return std::nullopt;
    }
    ReportStatus(chosen->string() + ": " + production::job::JobCaption(written->job) + "  sha256 " +
                 written->sha256);
    return chosen;
}

void CVerantDlg::CountJob(production::journal::StationRecording& recording,
                          const production::job::VerifiedJob& job, const std::string& source,
                          std::string burner) {
    EnsureCatalogueLoaded();
    const production::job::JobDocument& document = job.job.document;
    production::OperationFacts facts{
        "download", workbench_->SelectedChipName(), source, job.job.sha256,
        production::JobReference{document.name, job.job.sha256, document.workOrder}};
    recording_ = &recording;
    jobSha256_ = job.job.sha256;
    jobCount_ = std::make_unique<production::journal::SoleBurnerJobCount>(
        recording, std::move(facts), std::move(burner), static_cast<int64_t>(document.quantity));
    ShowQuotaLeft();
}

void CVerantDlg::ShowQuotaLeft(bool inReport) {
    if (!recording_ || !recording_->store) return;
    auto left = production::journal::QuotaLeft(*recording_->store, jobSha256_);
    if (!left) {
        ReportStatus(left.error().message);
        return;
    }
    quotaLeft_ = *left;
    const std::string named = jobCaption_ + production::job::QuotaLeftText(*left);
    setWindowTitle(plainCaption_ + QStringLiteral("  ") + dialog::FromUtf8(named));
    if (inReport) ReportStatus(named);
}

void CVerantDlg::SettleJobChip(const burner::DownloadOutcome& outcome, const std::string& notice) {
    chipHeld_ = false;
    production::BurnerOutcome ended;
    ended.present = true;
    ended.ok = outcome.Succeeded();
    if (!ended.ok) ended.message = outcome.reason.empty() ? notice : outcome.reason;
    ended.packets = outcome.packets;
    ended.resends = outcome.resends;
    ended.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                          downloadStarted_);
    if (Status settled = jobCount_->Settle(ended); !settled) ReportStatus(settled.error().message);
    ShowQuotaLeft(false);
}

void CVerantDlg::OnChipChange(int position) {
    EnsureCatalogueLoaded();
    if (position < 0 || !workbench_) return;
    if (!MayTakeFiles() || !workbench_->ChangeChip(static_cast<std::size_t>(position))) {
        StateToControls();
        return;
    }
    // A failure to record the chip costs only the next start's choice.
    RememberSelectedChip(paths_, workbench_->SelectedChipName());
    StateToControls();
}

void CVerantDlg::accept() {
    OnDownload();
}

void CVerantDlg::OnDownload() {
    EnsureCatalogueLoaded();
    if (!workbench_ || workbench_->DownloadActive() || !workbench_->StateOf(control::kDownloadButton).enabled)
        return;
    ControlsToState();
    if (const Status may = workbench_->MayDownload(); !may) {
        const std::string refusal = text::UserText(kDownloadRefusedLead) + may.error().message;
        ReportStatus(refusal);
        prompts_.Notify(refusal);
        return;
    }
    // 1050 shows the checksum the header now has before the questions are asked.
    const image::PreparedDownload built = image::BuildDownloadHeader(*workbench_);
    ShowHeaderTexts();
    if (built.result != image::Preparation::Ready) return;
    PromptAsker asker(prompts_);
    const image::PreparedDownload prepared = image::AskDownloadQuestions(*workbench_, asker);
    ShowHeaderTexts();
    if (!prepared.job) return;
    // A chip of the job's quantity is held before anything is sent.
    if (jobCount_) {
        if (Status held = jobCount_->Hold(image::FactsOfImage(*workbench_)); !held) {
            const std::string refusal = text::UserText(kDownloadRefusedLead) + held.error().message;
            ReportStatus(refusal);
            prompts_.Notify(refusal);
            ShowQuotaLeft();
            return;
        }
        chipHeld_ = true;
        downloadStarted_ = std::chrono::steady_clock::now();
    }
    workbench_->SetDownloadActive(true);
    ApplyControlStates();
    RunOnLink([job = *prepared.job](LinkWorker& link) { link.Download(job); });
}

void CVerantDlg::OnChipChecksum() {
    EnsureCatalogueLoaded();
    if (!workbench_ || workbench_->DownloadActive()) return;
    ControlsToState();
    workbench_->BuildHeader();
    ShowHeaderTexts();
    RunOnLink([](LinkWorker& link) { link.ReadChipChecksum(); });
}

// The rolling-code enable and the address count: the Workbench takes the
// click and the window shows what follows from it.
void CVerantDlg::OnHeaderControlClicked() {
    EnsureCatalogueLoaded();
    if (workbench_->DownloadActive()) return;
    ControlsToState();
    StateToControls();
}

void CVerantDlg::OnSecondaryDialog(const std::function<void()>& open) {
    EnsureCatalogueLoaded();
    if (workbench_->DownloadActive()) return;
    ControlsToState();
    workbench_->BuildHeader();
    ShowHeaderTexts();
    if (open) open();
}

int CVerantDlg::ReceiveOptionBytes(std::span<const uint8_t> optionBytes) {
    EnsureCatalogueLoaded();
    // The image on its way to the burner is the one the window shows; a
    // pin-test window left open must not change it underneath. The report
    // box keeps the download's reports.
    if (const Status may = workbench_->MayChangeImage(); !may) {
        prompts_.Notify(may.error().message);
        return kOptionBytesRefused;
    }
    // A modeless pin-test window may answer after the user typed in this
    // one; the header takes those values first, or showing it would undo them.
    ControlsToState();
    workbench_->BuildHeader();
    (void)workbench_->TakeOptionBytes(optionBytes);
    StateToControls();
    return 0;
}

OptionBytesChannel CVerantDlg::OptionChannel() {
    return {[this] { return workbench_->OptionByteBuffer(); },
            [this](std::span<const uint8_t> bytes) { return ReceiveOptionBytes(bytes); }};
}

void CVerantDlg::OpenConfigurationWords() {
    CDlgOpt dialog(workbench_->Catalogue(), workbench_->SelectedChipName(), OptionChannel(), prompts_, this);
    dialog.exec();
}

void CVerantDlg::OpenDataBuffer() {
    workbench_->PrepareDataBufferView();
    StateToControls();
    CDlgBuf dialog(*workbench_, prompts_, this);
    dialog.exec();
}

OSset* CVerantDlg::OpenPinTest() {
    auto* window = new OSset(OptionChannel(), this);
    window->show();
    return window;
}

void CVerantDlg::OnSysCommand(int command) {
    if ((command & ~0xF) != kAboutCommand) return;
    CAboutDlg about(this);
    about.exec();
}

void CVerantDlg::reject() {
    if (ExchangeRunning()) {
        rejectPending_ = true;
        return;
    }
    dialog::Dialog::reject();
}

void CVerantDlg::closeEvent(QCloseEvent* event) {
    // The exchange runs to its end first; the window closes then.
    if (ExchangeRunning()) {
        closePending_ = true;
        event->ignore();
        return;
    }
    probeTimer_.stop();
    // Before its catalogue is loaded the window has selected nothing, and
    // LastSelChip.TXT still names what the next start is to select.
    if (workbench_) RememberSelectedChip(paths_, workbench_->SelectedChipName());
    delete progress_;
    progress_ = nullptr;
    dialog::Dialog::closeEvent(event);
}

void CVerantDlg::contextMenuEvent(QContextMenuEvent* event) {
    if (systemMenu_) systemMenu_->exec(event->globalPos());
}

void CVerantDlg::dragEnterEvent(QDragEnterEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    if (MayTakeFiles() && urls.size() == 1 && urls.front().isLocalFile()) event->acceptProposedAction();
}

void CVerantDlg::dropEvent(QDropEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    if (!MayTakeFiles() || urls.size() != 1 || !urls.front().isLocalFile()) return;
    event->acceptProposedAction();
    OpenSource(dialog::ToPath(urls.front().toLocalFile()));
}

}  // namespace tovrin::ui
