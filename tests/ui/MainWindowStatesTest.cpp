// The main window applies the Workbench's control states after every path
// that ends a load, a download or a probe, and stays live while the link's
// thread runs an exchange.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "image/ImageHeader.h"
#include "image/PinTest.h"
#include "image/Workbench.h"
#include "platform/dialog/CHexEdit.h"
#include "platform/dialog/TextConversion.h"
#include "tests/ui/MainWindowHarness.h"
#include "ui/CProgress.h"
#include "ui/OSset.h"

using tovrin::testing::ChooseChip;
using tovrin::testing::Devices;
using tovrin::testing::MainWindowHarness;
using tovrin::testing::NoticesShown;
using tovrin::testing::SelectFile;
using tovrin::testing::Text;
using tovrin::ui::CVerantDlg;

namespace {

// Presses "下载" with the confirmations taken and the source not overwritten.
void Download(MainWindowHarness& harness) {
    harness.prompts.answerByKind = [](int kind) {
        return kind != static_cast<int>(tovrin::image::Question::OverwriteSource);
    };
    QTest::mouseClick(harness.window->Button(1), Qt::LeftButton);
}

// Where the window differs from what the Workbench holds and computes;
// empty when it shows exactly that.
QString DifferencesFromWorkbench(CVerantDlg& window) {
    tovrin::image::Workbench& bench = window.Workbench();
    QStringList differences;
    for (const tovrin::image::ControlState& state : bench.ControlStates()) {
        if (window.IsControlEnabled(state.id) != state.enabled)
            differences << QStringLiteral("%1 enabled %2").arg(state.id).arg(state.enabled);
        if (window.HexEdit(state.id) != nullptr && window.IsControlReadOnly(state.id) != state.readOnly)
            differences << QStringLiteral("%1 read-only %2").arg(state.id).arg(state.readOnly);
    }
    const auto& controls = bench.Controls();
    const std::pair<int, std::string> texts[] = {
        {1041, controls.addresses[0].Text()}, {1035, controls.addresses[1].Text()},
        {1036, controls.addresses[2].Text()}, {1037, controls.addresses[3].Text()},
        {1040, controls.initialValue.Text()}, {1039, controls.step.Text()},
        {1050, bench.QvbChecksumText()},
    };
    for (const auto& [id, text] : texts)
        if (window.ControlText(id) != QString::fromStdString(text))
            differences << QStringLiteral("%1 shows %2, not %3")
                               .arg(id)
                               .arg(window.ControlText(id), QString::fromStdString(text));
    const std::pair<int, bool> flags[] = {
        {1024, controls.verify},
        {1026, controls.program},
        {1025, controls.blankCheck},
        {1028, controls.test},
        {1034, controls.rollingCodeEnabled},
        {1031, controls.addressCountIndex == 0},
        {1016, controls.addressCountIndex == 1},
        {1015, controls.addressCountIndex == 2},
        {1012, controls.addressCountIndex == 3},
    };
    for (const auto& [id, checked] : flags)
        if (window.IsChecked(id) != checked)
            differences << QStringLiteral("%1 checked %2").arg(id).arg(checked);
    return differences.join(QStringLiteral("; "));
}

// The Workbench's image as a project file: BuildHeader leaves its checksum in it.
std::vector<uint8_t> ProjectFileOf(CVerantDlg& window) {
    window.Workbench().BuildHeader();
    return window.Workbench().ProgrammingImage();
}

}  // namespace

class MainWindowStatesTest : public QObject {
    Q_OBJECT

private slots:
    // Selecting Q3L88A and opening a project file cut to 100 bytes left
    // "滚码使能" ticked with every rolling-code control disabled.
    // The file names Q3L88A as saved, or a name of the family that leads to Q3L88.
    void aProjectFileCutShortLeavesTheRollingCodeUsable() {
        bool ticked = false;
        for (const char* stored : {"", "Q3L88XX"}) {
            MainWindowHarness harness;
            CVerantDlg& window = harness.Start();
            ChooseChip(window, QStringLiteral("Q3L88A"));
            std::vector<uint8_t> cut = ProjectFileOf(window);
            cut.resize(100);
            std::copy(stored, stored + std::strlen(stored), cut.begin());
            SelectFile(harness, harness.dir.Write("CUT.QVB", cut));
            QCOMPARE(NoticesShown(harness).back(),
                     std::string("\r\n  文件未打开！\r\n\r\n QVB文件格式错误！"));
            ticked = ticked || window.IsChecked(1034);
            for (int id : {1031, 1016, 1041, 1040, 1039})
                QVERIFY2(window.IsControlEnabled(id) == window.IsChecked(1034),
                         qPrintable(QString::number(id)));
            const QString differences = DifferencesFromWorkbench(window);
            QVERIFY2(differences.isEmpty(), qPrintable(differences));
        }
        QVERIFY(ticked);
    }

    // After each path the window shows what the Workbench computes, and a
    // failed download leaves it usable at once.
    void everyEndOfALoadADownloadOrAProbe() {
        MainWindowHarness harness;
        CVerantDlg& window = harness.Start();
        struct Step {
            const char* what;
            std::function<void()> run;
            bool downloadEnabled;
            std::string notice;  // the last notice shown, when one is expected
        };
        const std::vector<Step> steps = {
            {"probe found the burner", [] {}, false, ""},
            {"HEX loaded", [&] { SelectFile(harness, harness.Sample("demo.hex")); }, true, ""},
            {"bad file", [&] { SelectFile(harness, harness.dir.Write("BAD.QVB", std::string(10, 'x'))); },
             true, "\r\n  文件未打开！\r\n\r\n QVB文件格式错误！"},
            {"project file loaded",
             [&] { SelectFile(harness, harness.dir.Write("GOOD.QVB", ProjectFileOf(window))); }, true, ""},
            {"download succeeded", [&] { Download(harness); }, true, ""},
            {"download refused",
             [&] {
                 harness.firmware.Settings().refusalsPerPacket = 100;
                 Download(harness);
             },
             true, "烧录器多次拒收数据包，请重新下载... ..."},
            {"burner lost during the download",
             [&] {
                 harness.firmware.Settings().refusalsPerPacket = 0;
                 harness.transport.writesBeforeUnplug = 5;
                 Download(harness);
             },
             true, "下载过程中USB断开，请重新下载... ..."},
            {"probe lost the burner", [&] { window.OnTimer(1); }, false, ""},
            {"probe found it again",
             [&] {
                 harness.transport.writesBeforeUnplug = -1;
                 harness.transport.plugged = true;
                 window.OnTimer(1);
             },
             true, ""},
            {"download that could not open the burner",
             [&] {
                 harness.transport.plugged = false;
                 Download(harness);
             },
             true, ""},
        };
        for (const Step& step : steps) {
            harness.prompts.ClearAsked();
            step.run();
            window.WaitForExchanges();
            QVERIFY2(!window.DownloadActive(), step.what);
            QVERIFY2(window.IsControlEnabled(1) == step.downloadEnabled, step.what);
            QVERIFY2(window.IsControlEnabled(1024) && window.IsControlEnabled(1034), step.what);
            const std::vector<std::string> notices = NoticesShown(harness);
            if (!step.notice.empty()) {
                QVERIFY2(!notices.empty() && notices.back() == step.notice, step.what);
            }
            const QString differences = DifferencesFromWorkbench(window);
            QVERIFY2(differences.isEmpty(),
                     qPrintable(QString::fromUtf8(step.what) + QStringLiteral(": ") + differences));
        }
    }

    // A burner that sends each reply twice, 2 ms apart, and refuses packets
    // was shown "下载成功!": the download now fails with its reason and the
    // window is usable at once.
    void aBurnerAnsweringTwiceIsNoSuccess() {
        MainWindowHarness harness;
        CVerantDlg& window = harness.Start();
        SelectFile(harness, harness.Sample("demo.hex"));
        harness.faulty.Plan().doubleReplies = true;
        harness.faulty.Plan().duplicateDelay = std::chrono::milliseconds(2);
        harness.firmware.Settings().refusalsPerPacket = 1;
        harness.prompts.ClearAsked();
        Download(harness);
        window.WaitForExchanges();
        QVERIFY(!Text(window, 1005).contains(QStringLiteral("下载成功")));
        const std::vector<std::string> notices = NoticesShown(harness);
        QCOMPARE(notices.size(), std::size_t{1});
        QVERIFY(notices.front().find("请重新下载") != std::string::npos);
        QVERIFY(!window.Progress()->isVisible());
        QVERIFY(!window.DownloadActive());
        QVERIFY(window.IsControlEnabled(1));
        const QString differences = DifferencesFromWorkbench(window);
        QVERIFY2(differences.isEmpty(), qPrintable(differences));
    }

    // The exchange runs on the link's thread: the window keeps handling
    // events, holds off what would change the download's image or end the
    // window, and starts no probe beside it.
    void theWindowStaysLiveDuringADownload() {
        MainWindowHarness harness;
        CVerantDlg& window = harness.Start();
        window.show();
        SelectFile(harness, harness.Sample("demo.hex"));
        int secondaryOpened = 0;
        window.openConfigurationWords = [&] { ++secondaryOpened; };
        window.openPinTest = [&] { ++secondaryOpened; };

        QMimeData dropped;
        dropped.setUrls({QUrl::fromLocalFile(tovrin::dialog::FromPath(harness.Sample("demo.hex")))});
        const auto dragEnterAccepted = [&] {
            QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&window, &enter);
            return enter.isAccepted();
        };
        QVERIFY(dragEnterAccepted());

        // A pin-test window opened before the download stays open beside it.
        tovrin::ui::OSset* pins = window.OpenPinTest();
        harness.transport.held = true;
        harness.prompts.ClearAsked();
        Download(harness);
        QVERIFY(window.ExchangeRunning());
        // The progress window shows while the first packet waits: the window's
        // event loop runs on.
        QTRY_VERIFY(window.Progress()->isVisible());
        QVERIFY(window.DownloadActive());
        for (int id : {1, 1029, 1024, 1025, 1026, 1034, 1031, 1016, 1041})
            QVERIFY2(!window.IsControlEnabled(id), qPrintable(QString::number(id)));

        // The progress window shows the whole image going out.
        for (const auto key : {Qt::Key_Escape, Qt::Key_Return}) QTest::keyClick(window.Progress(), key);
        window.Progress()->close();
        QVERIFY(window.Progress()->isVisible());

        // The pin-test window's OK is refused: the header the burner gets
        // is the one shown, and the window keeps its settings for later.
        const QString checksum = window.ControlText(1050);
        const std::vector<uint8_t> options = window.Workbench().OptionByteBuffer();
        QTest::mouseClick(pins->Button(tovrin::image::pin_test::kEnableCheckboxId), Qt::LeftButton);
        QTest::mouseClick(pins->Button(tovrin::dialog::kOkId), Qt::LeftButton);
        QVERIFY(pins->isVisible());
        QCOMPARE(window.ControlText(1050), checksum);
        QCOMPARE(window.Workbench().OptionByteBuffer(), options);
        QCOMPARE(NoticesShown(harness).size(), std::size_t{1});

        const std::size_t asked = harness.prompts.Asked().size();
        const int opens = harness.transport.opens;
        QTest::mouseClick(window.Button(5), Qt::LeftButton);
        QTest::mouseClick(window.Button(1055), Qt::LeftButton);
        QTest::mouseClick(window.Button(3), Qt::LeftButton);
        QTest::mouseClick(window.Button(1002), Qt::LeftButton);
        QTest::keyClick(&window, Qt::Key_Return);
        window.OnTimer(1);  // timer 1 starts no probe
        QVERIFY(!dragEnterAccepted());
        window.close();  // the close box waits for the end of the exchange
        QApplication::processEvents();
        QVERIFY(window.isVisible());
        QCOMPARE(secondaryOpened, 0);
        QCOMPARE(harness.prompts.Asked().size(), asked);
        QCOMPARE(harness.transport.opens.load(), opens);

        harness.dir.Write("LastSelChip.TXT", std::string("before"));
        harness.transport.held = false;
        window.WaitForExchanges();
        QVERIFY(Text(window, 1005).endsWith(QStringLiteral("\n下载成功!\n")));
        QCOMPARE(harness.firmware.HeldImage(), window.Workbench().ProgrammingImage());
        QTRY_VERIFY(!window.isVisible());
        QCOMPARE(harness.ReadProgramFile("LastSelChip.TXT"), std::string("Q3L88"));
        QCOMPARE(harness.transport.opens.load(), opens);  // no probe slipped in before the close
    }

    // A download that fails: its box belongs to the exchange. While it is
    // open no probe runs and a close that came during the download waits.
    void theFailureBoxEndsTheExchange() {
        MainWindowHarness harness;
        CVerantDlg& window = harness.Start();
        window.show();
        SelectFile(harness, harness.Sample("demo.hex"));
        harness.dir.Write("LastSelChip.TXT", std::string("before"));
        harness.transport.held = true;
        Download(harness);
        QTRY_VERIFY(window.Progress()->isVisible());
        window.close();
        int boxes = 0;
        const int opens = harness.transport.opens;
        harness.prompts.onNotify = [&](std::string_view) {
            ++boxes;
            // The box's own loop takes everything queued, the end of the exchange too.
            for (int i = 0; i < 5; ++i) QApplication::processEvents();
            QVERIFY(window.ExchangeRunning());
            QVERIFY(!window.ProbeTimer().isActive());
            window.OnTimer(1);
            QCOMPARE(harness.transport.opens.load(), opens);
            QVERIFY(window.isVisible());
            QCOMPARE(harness.ReadProgramFile("LastSelChip.TXT"), std::string("before"));
        };
        harness.transport.writesBeforeUnplug = 3;
        harness.transport.held = false;
        window.WaitForExchanges();
        QCOMPARE(boxes, 1);
        // Dismissed: the close that waited is taken, and only then.
        QTRY_VERIFY(!window.isVisible());
        QCOMPARE(harness.ReadProgramFile("LastSelChip.TXT"), std::string("Q3L88"));
    }

    // Dismissed without a close waiting, the probes start again.
    void theProbesRestartOnlyAfterTheFailureBox() {
        MainWindowHarness harness;
        CVerantDlg& window = harness.Start();
        SelectFile(harness, harness.Sample("demo.hex"));
        bool timerRanDuringBox = true;
        harness.prompts.onNotify = [&](std::string_view) {
            for (int i = 0; i < 5; ++i) QApplication::processEvents();
            timerRanDuringBox = window.ProbeTimer().isActive();
        };
        harness.transport.writesBeforeUnplug = 3;
        Download(harness);
        window.WaitForExchanges();
        QVERIFY(!timerRanDuringBox);
        QVERIFY(window.ProbeTimer().isActive());
    }

    void aDownloadWithNoChipIsRefusedWithTheReason() {
        MainWindowHarness harness(Devices::None);
        CVerantDlg& window = harness.Start();
        window.ProbeTimer().stop();  // no probe may open the burner while the test counts
        SelectFile(harness, harness.Sample("demo.hex"));
        QVERIFY(window.IsControlEnabled(1));
        const uint64_t requests = harness.firmware.RequestsReceived();
        const int opens = harness.transport.opens;
        harness.prompts.ClearAsked();
        QTest::mouseClick(window.Button(1), Qt::LeftButton);
        window.WaitForExchanges();
        // One language throughout, the lead's and the reason's.
        const std::string refusal = "\r\n不能下载: 未选择芯片: Device 文件夹中没有可读的芯片定义";
        QCOMPARE(NoticesShown(harness), std::vector<std::string>{refusal});
        QVERIFY(Text(window, 1005)
                    .endsWith(tovrin::dialog::WithLineFeeds(tovrin::dialog::FromUtf8(refusal)) +
                              QStringLiteral("\n")));
        QCOMPARE(harness.firmware.RequestsReceived(), requests);
        QCOMPARE(harness.transport.opens.load(), opens);
        QVERIFY(!window.DownloadActive());
    }

    // Without definitions the edits beyond the first address show "0000";
    // the header built from the window holds the same.
    void readOnlyAddressesReachTheHeaderAsShown() {
        MainWindowHarness harness(Devices::None, false);
        CVerantDlg& window = harness.Start();
        for (int id : {1035, 1036, 1037}) {
            QCOMPARE(window.ControlText(id), QStringLiteral("0000"));
            QVERIFY(window.IsControlReadOnly(id));
        }
        window.openDataBuffer = [] {};
        QTest::mouseClick(window.Button(6), Qt::LeftButton);  // builds the header from the controls
        const auto& h = window.Workbench().WorkingHeader();
        QCOMPARE(std::vector<uint8_t>(h.begin() + 12, h.begin() + 20),
                 (std::vector<uint8_t>{0xFF, 0x3F, 0, 0, 0, 0, 0, 0}));
    }

    // "校验和" shows the header the download is about to send while its
    // questions are asked.
    void theChecksumIsShownBeforeTheQuestions() {
        MainWindowHarness harness;
        CVerantDlg& window = harness.Start();
        SelectFile(harness, harness.Sample("demo.hex"));
        const QString before = window.ControlText(1050);
        tovrin::dialog::CHexEdit* initial = window.HexEdit(1040);
        QTest::mouseClick(initial, Qt::LeftButton);
        QTest::keyClicks(initial, QStringLiteral("12345678"));
        QStringList shownAtQuestions;
        harness.prompts.onAsk = [&](std::string_view) { shownAtQuestions << window.ControlText(1050); };
        harness.prompts.QueueAnswer(false);  // the project file is not written
        QTest::mouseClick(window.Button(1), Qt::LeftButton);
        QCOMPARE(shownAtQuestions.size(), 1);
        QCOMPARE(shownAtQuestions.front(), QString::fromStdString(window.Workbench().QvbChecksumText()));
        QVERIFY(shownAtQuestions.front() != before);
        window.WaitForExchanges();
    }
};

QTEST_MAIN(MainWindowStatesTest)
#include "MainWindowStatesTest.moc"
