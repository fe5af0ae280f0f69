// The window in operator mode: every settings control disabled, 下载 and
// 芯片校验和 kept, the job named, in both languages.
#include <QAbstractButton>
#include <QTest>
#include <sstream>

#include "image/ControlIds.h"
#include "image/Question.h"
#include "platform/dialog/TextConversion.h"
#include "platform/text/Language.h"
#include "platform/translation/Catalogue.h"
#include "production/job/JobSettings.h"
#include "tests/ui/MainWindowHarness.h"

using tovrin::testing::MainWindowHarness;
using tovrin::testing::SelectFile;
using tovrin::ui::CVerantDlg;
namespace control = tovrin::control;

class JobModeTest : public QObject {
    Q_OBJECT

private slots:
    void everyControlsStateInBothLanguages() {
        for (const auto language : {tovrin::text::Language::Chinese, tovrin::text::Language::English}) {
            std::ostringstream warnings;
            QVERIFY(tovrin::translation::UseLanguage(language, warnings));
            MainWindowHarness harness;
            CVerantDlg& window = harness.Start();
            SelectFile(harness, harness.Sample("demo.hex"));
            tovrin::production::job::JobTerms terms;
            terms.name = "remote-7";
            terms.workOrder = "WO-9";
            terms.quantity = 500;
            terms.serialSeries = "default";
            auto job = tovrin::production::job::MakeJob(window.Workbench(), terms);
            QVERIFY(job.ok());
            QVERIFY(window.RunJob(*job, "remote-7.tovjob"));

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
            for (const auto& row : table)
                QVERIFY2(window.IsControlEnabled(row.id) == row.enabled, qPrintable(QString::number(row.id)));
            for (int id : {control::kAddress1, control::kInitialValue, control::kStep})
                QVERIFY2(window.IsControlReadOnly(id), qPrintable(QString::number(id)));

            const QString named = language == tovrin::text::Language::English
                                      ? QStringLiteral("Job: remote-7  work order: WO-9  quantity: 500")
                                      : QStringLiteral("生产任务: remote-7  工单: WO-9  数量: 500");
            QVERIFY2(window.windowTitle().contains(named), qPrintable(window.windowTitle()));
            QVERIFY2(window.ControlText(control::kStatusLog).contains(named),
                     qPrintable(window.ControlText(control::kStatusLog)));
            // A file dropped or chosen another way is refused: the job's image stays.
            const auto before = window.Workbench().ProgrammingImage();
            window.OpenSource(harness.Sample("demo.hex"));
            QVERIFY(window.Workbench().ProgrammingImage() == before);
            QVERIFY(window.Workbench().OperatorMode());

            // 下载 sends the job's image; nothing asks to save it.
            bool askedToSave = false;
            harness.prompts.answerByKind = [&](int kind) {
                askedToSave =
                    askedToSave || kind == static_cast<int>(tovrin::image::Question::OverwriteSource);
                return true;
            };
            QTest::mouseClick(window.Button(control::kDownloadButton), Qt::LeftButton);
            window.WaitForExchanges();
            QVERIFY(!askedToSave);
            QVERIFY(harness.firmware.HeldImage() == job->projectFile);
        }
        std::ostringstream warnings;
        tovrin::translation::UseLanguage(tovrin::text::Language::Chinese, warnings);
    }
};

QTEST_MAIN(JobModeTest)
#include "JobModeTest.moc"
