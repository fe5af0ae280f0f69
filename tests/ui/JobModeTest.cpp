// The window in operator mode: every settings control disabled, 下载 and
// 芯片校验和 kept, the job named, in both languages.
#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <ctime>
#include <sstream>

#include "burner/BurnerLink.h"
#include "image/ControlIds.h"
#include "image/Question.h"
#include "platform/dialog/TextConversion.h"
#include "platform/text/Language.h"
#include "platform/text/UserText.h"
#include "platform/translation/Catalogue.h"
#include "production/job/JobSettings.h"
#include "production/journal/StationRecording.h"
#include "production/store/Jobs.h"
#include "tests/job/JobTestKit.h"
#include "tests/ui/MainWindowHarness.h"
#include "ui/CVerantApp.h"
#include "ui/SaveJobDialog.h"

namespace journal = tovrin::production::journal;
namespace job = tovrin::production::job;
using tovrin::testing::MainWindowHarness;
using tovrin::testing::NoticesShown;
using tovrin::testing::SelectFile;
using tovrin::ui::CVerantDlg;
namespace control = tovrin::control;

// Each slot builds its own MainWindowHarness, so every test starts with a fresh program directory,
// simulated burner and scripted prompts.
class JobModeTest : public QObject {
    Q_OBJECT

private slots:
    // The checks run once per language. The harness is built inside the loop, after UseLanguage,
    // so each window is created in the language just chosen and its job line can be compared with
    // that language's text.
    void everyControlsStateInBothLanguages() {
        for (const auto language : {tovrin::text::Language::Chinese, tovrin::text::Language::English}) {
            std::ostringstream warnings;
            // UseLanguage writes any warnings to the stream, and the test requires only that it
            // succeeds.
            QVERIFY(tovrin::translation::UseLanguage(language, warnings));
            MainWindowHarness harness;
            CVerantDlg& window = harness.Start();
            // A HEX file is loaded first so the job made from the workbench carries an image.
            SelectFile(harness, harness.Sample("demo.hex"));
            tovrin::production::job::JobTerms terms;
            terms.name = "remote-7";
            terms.workOrder = "WO-9";
            terms.quantity = 500;
            terms.serialSeries = "default";
            // MakeJob builds the job from the window's current workbench and these terms. The
            // result is checked with ok() before it is dereferenced below.
            auto job = tovrin::production::job::MakeJob(window.Workbench(), terms);
            QVERIFY(job.ok());
            QVERIFY(window.RunJob(*job, "remote-7.tovjob"));

            // Each row pairs a control id with its expected enabled state in operator mode.
            // Download, chip checksum, configuration, data buffer and pin test stay usable. File
            // choice, chip list, the operation checkboxes, the rolling code and its address and
            // value edits are disabled.
            const struct {
                int id;
                bool enabled;
            } table[] = {
                {control::kDownloadButton, true},      {control::kChipChecksumButton, true},
                {control::kConfigurationButton, true}, {control::kDataBufferButton, true},
                {control::kPinTestButton, true},       {control::kSelectFileButton, false},
                {control::kChipList, false},           {control::kVerifyCheckbox, false},
                {control::kBlankCheckCheckbox, false}, {control::kProgramCheckbox, false},
                {control::kTestCheckbox, false},       {control::kRollingCodeEnable, false},
                {control::kOneAddress, false},         {control::kTwoAddresses, false},
                {control::kThreeAddresses, false},     {control::kFourAddresses, false},
                {control::kAddress1, false},           {control::kAddress2, false},
                {control::kAddress3, false},           {control::kAddress4, false},
                {control::kInitialValue, false},       {control::kStep, false},
            };
            // QVERIFY2 prints the id of a failing row, so the report names the control that
            // differs.
            for (const auto& row : table)
                QVERIFY2(window.IsControlEnabled(row.id) == row.enabled, qPrintable(QString::number(row.id)));
            // These three edits are also checked for read-only, in addition to being disabled.
            for (int id : {control::kAddress1, control::kInitialValue, control::kStep})
                QVERIFY2(window.IsControlReadOnly(id), qPrintable(QString::number(id)));

            // The expected job line in the active language: name, work order and quantity from the
            // terms above (remote-7, WO-9, 500), separated by two spaces.
            const QString named = language == tovrin::text::Language::English
                                      ? QStringLiteral("Job: remote-7  work order: WO-9  quantity: 500")
                                      : QStringLiteral("生产任务: remote-7  工单: WO-9  数量: 500");
            // contains() rather than equality, because the title and the status log hold more than
            // the job line.
            QVERIFY2(window.windowTitle().contains(named), qPrintable(window.windowTitle()));
            QVERIFY2(window.ControlText(control::kStatusLog).contains(named),
                     qPrintable(window.ControlText(control::kStatusLog)));
            // A file dropped or chosen another way is refused: the job's image stays.
            const auto before = window.Workbench().ProgrammingImage();
            // The sample is opened again through OpenSource rather than the select-file button.
            // The image must stay as it was, and the window must still be in operator mode.
            window.OpenSource(harness.Sample("demo.hex"));
            QVERIFY(window.Workbench().ProgrammingImage() == before);
            QVERIFY(window.Workbench().OperatorMode());

            // 下载 sends the job's image; nothing asks to save it.
            bool askedToSave = false;
            // Every question is answered yes, and the flag records whether the OverwriteSource
            // question was ever put. A download in operator mode must not put it.
            harness.prompts.answerByKind = [&](int kind) {
                askedToSave =
                    askedToSave || kind == static_cast<int>(tovrin::image::Question::OverwriteSource);
                return true;
            };
            QTest::mouseClick(window.Button(control::kDownloadButton), Qt::LeftButton);
            // The exchange runs on the link's thread, so the test waits for it to finish before
            // reading what the simulated burner holds.
            window.WaitForExchanges();
            QVERIFY(!askedToSave);
            // The burner must hold exactly the job's project file.
            QVERIFY(harness.firmware.HeldImage() == job->projectFile);
        }
        // Chinese is set again so that later slots in the same process start from Chinese. The
        // warnings are ignored here.
        std::ostringstream warnings;
        tovrin::translation::UseLanguage(tovrin::text::Language::Chinese, warnings);
    }

    // Each download holds a chip of the quantity in the store before anything
    // is sent; once the quantity is used up, 下载 sends nothing at all.
    void quantityCountedInTheStoreAndRefusedWhenUsedUp() {
        MainWindowHarness harness;
        CVerantDlg& window = harness.Start();
        SelectFile(harness, harness.Sample("demo.hex"));
        job::JobTerms terms;
        terms.name = "counted";
        terms.workOrder = "WO-2";
        terms.quantity = 2;
        terms.serialSeries = "default";
        auto document = job::MakeJob(window.Workbench(), terms);
        QVERIFY(document.ok());
        // Serializing and loading the bytes gives the loaded form that VerifiedJob takes. The
        // VerifiedJob is then built directly, without checking any signature.
        const std::string serialized = job::SerializeJob(*document);
        auto loaded = job::LoadJobBytes(std::vector<uint8_t>(serialized.begin(), serialized.end()));
        QVERIFY(loaded.ok());
        // Its signature is checked before the window opens; the count does not look at it.
        const job::VerifiedJob verified{std::move(*loaded), {}, "signature"};

        // The state folder is created before OpenStationRecording is given it.
        std::filesystem::create_directories(harness.dir / "state");
        journal::RecordingPlace place;
        // The store is a file in the harness's temporary directory, so each run starts with an
        // empty store.
        place.storeOption = (harness.dir / "production.db").string();
        place.stateFolder = harness.dir / "state";
        auto recording = journal::OpenStationRecording(std::move(place));
        // The error message is read only when opening failed.
        QVERIFY2(recording.ok(), recording.ok() ? "" : recording.error().message.c_str());
        // A fresh store must admit this job with no refusal.
        QVERIFY(journal::AdmitJob(*(*recording)->store, verified).refusal == journal::JobRefusal::None);
        journal::RecordForJob(**recording, verified);
        QVERIFY(window.RunJob(verified.job.document, "counted.tovjob"));
        // CountJob ties the window's downloads to the store's count for this job. QuotaLeft below
        // reads that count.
        window.CountJob(**recording, verified, "counted.tovjob", "sim");

        harness.prompts.answerByKind = [](int) { return true; };
        // With a quantity of 2, left is 2 before the first download, 1 after it and 0 after the
        // second. At 0 the loop breaks before clicking, so exactly two downloads go out.
        for (int64_t left : {2, 1, 0}) {
            QCOMPARE(window.QuotaLeft(), std::optional<int64_t>(left));
            // QuotaLeftText gives the text the window title must end with for this remaining
            // count.
            const QString shown = tovrin::dialog::FromUtf8(job::QuotaLeftText(left));
            QVERIFY2(window.windowTitle().endsWith(shown), qPrintable(window.windowTitle()));
            // Before the first download the report names the quantity left;
            // after one it keeps the outcome the operator has to read.
            const QString report = window.ControlText(control::kStatusLog);
            // Before any download the report names the quantity left. After one, it holds the
            // success line, trimmed for the comparison.
            if (left == 2)
                QVERIFY2(report.contains(shown), qPrintable(report));
            else
                QVERIFY2(report.contains(tovrin::dialog::FromUtf8(
                                             tovrin::text::UserText(tovrin::burner::kDownloadSucceeded))
                                             .trimmed()),
                         qPrintable(report));
            if (left == 0) break;
            QTest::mouseClick(window.Button(control::kDownloadButton), Qt::LeftButton);
            window.WaitForExchanges();
            QVERIFY(harness.firmware.HeldImage() == verified.job.document.projectFile);
        }

        // With the probe timer stopped, the request count below can change only through the click.
        window.ProbeTimer().stop();  // no probe may reach the burner while the test counts
        const uint64_t requests = harness.firmware.RequestsReceived();
        QTest::mouseClick(window.Button(control::kDownloadButton), Qt::LeftButton);
        window.WaitForExchanges();
        // An unchanged request count shows that nothing reached the burner once the quantity was
        // used up.
        QCOMPARE(harness.firmware.RequestsReceived(), requests);
        // The last notice must contain the quota message built for a quantity of 2.
        const std::string reached = tovrin::production::store::QuotaReachedMessage(2);
        const auto notices = NoticesShown(harness);
        QVERIFY(!notices.empty() && notices.back().find(reached) != std::string::npos);
        QCOMPARE(window.QuotaLeft(), std::optional<int64_t>(0));

        // The job is looked up by its sha256 digest. Both the lookup result and the optional it
        // holds must have a value.
        auto stored = (*recording)->store->JobByDigest(verified.job.sha256);
        QVERIFY(stored.ok() && stored->has_value());
        // Two downloads were accepted, and none is left reserved.
        QCOMPARE((*stored)->accepted, int64_t{2});
        QCOMPARE((*stored)->reserved, int64_t{0});
    }

    // 另存为生产任务 writes the job of the window's settings with the fields
    // asked for; a validity that does not parse keeps the dialog open and
    // writes nothing.
    void saveAsJobWritesTheJobOfTheCurrentSettings() {
        // Three validity strings: a parseable date, an empty one (no validity, still written) and
        // text that does not parse, which must be refused with nothing written.
        const struct {
            const char* validUntil;
            bool written;
        } cases[] = {{"2027-01-31", true}, {"", true}, {"next tuesday", false}};
        for (const auto& c : cases) {
            MainWindowHarness harness;
            CVerantDlg& window = harness.Start();
            SelectFile(harness, harness.Sample("demo.hex"));
            const std::filesystem::path file = harness.dir / "made.tovjob";
            // The queued path answers the save-file prompt.
            harness.prompts.QueueFile(file);
            bool refusedInDialog = false;
            // The hook fills the dialog's fields. accept is deferred with singleShot(0) so that it
            // runs once the dialog's own event loop is running.
            window.openSaveJobDialog = [&](tovrin::ui::SaveJobDialog& fields) {
                fields.Quantity()->setValue(7);
                fields.WorkOrder()->setText(QStringLiteral("WO-3"));
                fields.Lot()->setText(QStringLiteral("L1"));
                fields.ValidUntil()->setText(QString::fromUtf8(c.validUntil));
                fields.Note()->setPlainText(QStringLiteral("blue housing"));
                QTimer::singleShot(0, &fields, [&fields, &refusedInDialog] {
                    fields.accept();
                    // If the dialog is still visible after accept with its Problem label shown,
                    // the input was refused. reject then closes it so that SaveAsJob can return.
                    refusedInDialog = fields.isVisible() && !fields.Problem()->isHidden();
                    if (refusedInDialog) fields.reject();
                });
            };
            // SaveAsJob returns a value only when the file was written, and this must match both
            // the expected outcome and the file's presence.
            const auto saved = window.SaveAsJob();
            QCOMPARE(saved.has_value(), c.written);
            QCOMPARE(std::filesystem::exists(file), c.written);
            QCOMPARE(refusedInDialog, !c.written);
            if (!c.written) continue;
            auto loaded = job::ReadJobFile(file.string());
            QVERIFY(loaded.ok());
            const job::JobDocument& d = loaded->document;
            // The name "made" comes from the file name made.tovjob; no name was entered in the
            // dialog.
            QCOMPARE(d.name, std::string("made"));
            QCOMPARE(d.quantity, uint64_t{7});
            QCOMPARE(d.workOrder, std::string("WO-3"));
            QCOMPARE(d.lot, std::string("L1"));
            QCOMPARE(d.note, std::string("blue housing"));
            // A validity date is present only when a non-empty string was entered.
            QCOMPARE(d.validUntil.has_value(), *c.validUntil != '\0');
            // The saved image and chip are the window's current ones.
            QVERIFY(d.projectFile == window.Workbench().ProgrammingImage());
            QCOMPARE(d.chip, window.Workbench().SelectedChipName());
        }
    }

    // tovrin --job NAME runs the store's newest published version, verified
    // here; once it is retired the window does not open.
    void aPublishedJobRunsByNameUntilItIsRetired() {
        MainWindowHarness harness;
        CVerantDlg& window = harness.Start();
        SelectFile(harness, harness.Sample("demo.hex"));
        std::string why;
        // When MakeEngineer cannot make the engineer, the slot is skipped with the reason it
        // gives.
        const auto engineer = tovrin::testing::MakeEngineer(harness.dir, "engineer", why);
        if (!engineer) QSKIP(why.c_str());
        job::JobTerms terms;
        terms.name = "remote-9";
        terms.workOrder = "WO-9";
        terms.quantity = 3;
        terms.serialSeries = "default";
        // The creation time is set a minute before the current time used for verification below.
        terms.createdAt = static_cast<int64_t>(std::time(nullptr)) - 60;
        const std::filesystem::path file = harness.dir / "remote-9.tovjob";
        QVERIFY(job::CreateJobFile(window.Workbench(), terms, file).ok());
        // The job file is signed in the job signature namespace. On failure, why carries the
        // reason.
        QVERIFY2(tovrin::testing::SignByHand(*engineer, file, std::string(job::kJobSignatureNamespace), why),
                 why.c_str());
        auto signers = job::LoadStationSigners(engineer->allowedSigners.string());
        QVERIFY(signers.ok());
        // The job is verified against the engineer's allowed signers at the current time.
        auto verified = job::VerifyJobFile(file.string(), *signers, static_cast<int64_t>(std::time(nullptr)));
        QVERIFY2(verified.ok(), verified.ok() ? "" : verified.error().message.c_str());
        const std::string db = (harness.dir / "line.db").string();
        journal::RecordingPlace place;
        place.storeOption = db;
        // The state folder is the harness directory itself.
        place.stateFolder = harness.dir.path();
        auto recording = journal::OpenStationRecording(place);
        QVERIFY(recording.ok());
        QVERIFY((*recording)->store->AddJob(journal::ToStoredJob(*verified), true).ok());

        const std::filesystem::path shot = harness.dir / "shot.png";
        // The app is run as from the command line: the harness directory as program directory, the
        // simulated burner, the job by name from the store, and a screenshot path. The screenshot
        // file is the test's evidence that the window opened.
        const std::vector<std::string> arguments{"tovrin",
                                                 "--program-dir",
                                                 harness.dir.path().string(),
                                                 "--burner",
                                                 "sim",
                                                 "--screenshot",
                                                 shot.string(),
                                                 "--job",
                                                 "remote-9",
                                                 "--store",
                                                 db,
                                                 "--allowed-signers",
                                                 engineer->allowedSigners.string()};
        QCOMPARE(tovrin::ui::CVerantApp().Run(arguments), 0);
        QVERIFY(std::filesystem::exists(shot));
        // The screenshot is removed so that its absence after the second run means something.
        std::filesystem::remove(shot);
        // Once the job is retired, Run returns 1 and writes no screenshot.
        QVERIFY((*recording)->store->RetireJob("remote-9").ok());
        QCOMPARE(tovrin::ui::CVerantApp().Run(arguments), 1);
        QVERIFY(!std::filesystem::exists(shot));
    }
};

// QTEST_MAIN creates the application object and runs every private slot of the class.
QTEST_MAIN(JobModeTest)
#include "JobModeTest.moc"
