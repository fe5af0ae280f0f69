/*
 * Drives the main burner window end to end through a harness that supplies a scratch program
 * directory, a prompt recorder with queued answers, and a simulated burner link and firmware. Each
 * slot builds its own harness and starts the window. It then acts through clicks, keys, timer
 * ticks or file selections. Finally it checks control states, the report text, the recorded
 * prompts, the files written back and the image the simulated firmware holds. Burner exchanges
 * answer from the link's thread, so checks after them follow WaitForExchanges or a QTRY_ poll.
 * Answers must be queued before the action that asks, in asking order.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QWindow>
#include <filesystem>

#include "burner/Protocol.h"
#include "image/Workbench.h"
#include "platform/dialog/CHexEdit.h"
#include "platform/dialog/TextConversion.h"
#include "tests/ui/MainWindowHarness.h"
#include "ui/CAboutDlg.h"
#include "ui/CProgress.h"

using tovrin::dialog::AskedPrompt;
using tovrin::image::Question;
using tovrin::testing::ChooseChip;
using tovrin::testing::Devices;
using tovrin::testing::MainWindowHarness;
using tovrin::testing::NoticesShown;
using tovrin::testing::SelectFile;
using tovrin::testing::Text;
using tovrin::ui::CVerantDlg;

namespace {

// Keeps only the question prompts, in the order they were asked, and drops other prompt types such
// as the file dialog; the stored kind is cast back to Question so callers can compare against enum
// values.
std::vector<Question> QuestionsAsked(const MainWindowHarness& harness) {
    std::vector<Question> kinds;
    for (const AskedPrompt& prompt : harness.prompts.Asked())
        if (prompt.type == AskedPrompt::Type::Question) kinds.push_back(static_cast<Question>(prompt.kind));
    return kinds;
}

}  // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    // With no definition files the chip list stays empty and nothing is selected, yet the
    // workbench still holds a 2128-byte programming image; no prompt is raised and the probe timer
    // runs at 1000 ms regardless.
    void startsWithoutDefinitionFiles() {
        MainWindowHarness harness(Devices::None, false);
        // Only the first CRLF-terminated line ends up in the caption; the two later lines must not
        // appear in it.
        harness.dir.Write("Version.TXT",
                          std::string("Tovrin \xD1\xDD\xCA\xBE\r\nline two\r\nline three\r\n"));
        CVerantDlg& window = harness.Start();
        QCOMPARE(window.windowTitle(), QStringLiteral("Tovrin 演示"));
        QCOMPARE(window.ComboCount(1029), 0);
        QCOMPARE(window.ComboSelection(1029), -1);
        QCOMPARE(window.Workbench().ProgrammingImage().size(), std::size_t{2128});
        QVERIFY(!window.IsControlEnabled(1));
        QVERIFY(!window.IsControlEnabled(3));
        QCOMPARE(window.ComboCount(1009), 0);
        QCOMPARE(Text(window, 1005), QString());
        QVERIFY(harness.prompts.Asked().empty());
        QVERIFY(window.ProbeTimer().isActive());
        QCOMPARE(window.ProbeTimer().interval(), 1000);
        // The controls never move, so the window keeps the template's size.
        QCOMPARE(window.minimumSize(), window.maximumSize());
        QVERIFY(!(window.windowFlags() & Qt::WindowMaximizeButtonHint));
    }

    // Qt would show the program's name for an empty title.
    void withoutVersionTxtTheCaptionIsBlank() {
        MainWindowHarness harness(Devices::Samples, false);
        // Removing Version.TXT leaves the window nothing to read a caption from.
        std::filesystem::remove(harness.dir / "Version.TXT");
        CVerantDlg& window = harness.Start();
        // The window must be shown and exposed so a native QWindow exists whose title can be read
        // as well.
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Trimmed, so a caption of spaces also counts as blank.
        QCOMPARE(window.windowTitle().trimmed(), QString());
        QCOMPARE(window.windowHandle()->title().trimmed(), QString());
    }

    // Unlike the (Devices::Samples, false) harness, the default one lets the probe find a burner,
    // so the firmware list gains one entry.
    void startsOnTheRememberedChipAndIdentifiesTheBurner() {
        MainWindowHarness harness;
        CVerantDlg& window = harness.Start();
        QCOMPARE(window.Combo(1029)->currentText(), QStringLiteral("Q3L88"));
        window.WaitForExchanges();  // the probe that follows the load
        QCOMPARE(window.ComboCount(1009), 1);
        QVERIFY(Text(window, 1005).contains(QStringLiteral("The Connected Burner ID :")));
        QVERIFY(window.IsControlEnabled(3));
        QVERIFY(!window.IsControlEnabled(1));  // no source yet
        QCOMPARE(Text(window, 1000), QStringLiteral("Please select qvb file / hex file "));
        QCOMPARE(window.Progress()->windowTitle(), QStringLiteral("Progress"));
        QVERIFY(!window.Progress()->isVisible());
    }

    // Many definitions load beside the shown window; the list fills from the
    // event loop, and the remembered chip is applied then, in the usual order.
    void manyDefinitionsLoadBesideTheShownWindow() {
        MainWindowHarness harness;
        // Copies are named K10000 to K10299 so none collides with an existing definition;
        // copy_file without options throws if the target exists.
        constexpr int kCopies = 300;
        for (int i = 0; i < kCopies; ++i)
            std::filesystem::copy_file(harness.dir / "Device" / "K16S20.dev",
                                       harness.dir / "Device" / ("K" + std::to_string(10000 + i) + ".dev"));
        // The copies plus the 5 entries the sample directory lists on its own: 300 + 5 = 305.
        const int listed = kCopies + 5;
        // Built directly rather than through harness.Start, so nothing waits for the load;
        // QTRY_COMPARE keeps spinning the event loop until 305 entries appear or its timeout
        // passes.
        CVerantDlg window({harness.dir.path(), harness.prompts, harness.transport});
        window.show();
        QTRY_COMPARE(window.ComboCount(1029), listed);
        QCOMPARE(window.Combo(1029)->currentText(), QStringLiteral("Q3L88"));
        // The probe that follows the load answers from the link's thread.
        QTRY_COMPARE(window.ComboCount(1009), 1);

        // A window destroyed before it was shown goes quietly.
        { CVerantDlg closedAtOnce({harness.dir.path(), harness.prompts, harness.transport}); }
    }

    // The close box does not wait for a catalogue load under way: the window
    // goes, and LastSelChip.TXT keeps the chip the next start is to select.
    void theCloseBoxDoesNotWaitForTheCatalogue() {
        MainWindowHarness harness;
        // The extra definitions make the load long enough for the close to arrive while it is
        // still running.
        for (int i = 0; i < 300; ++i)
            std::filesystem::copy_file(harness.dir / "Device" / "K16S20.dev",
                                       harness.dir / "Device" / ("K" + std::to_string(10000 + i) + ".dev"));
        auto window = std::make_unique<CVerantDlg>(
            tovrin::ui::MainDialogSetup{harness.dir.path(), harness.prompts, harness.transport});
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QApplication::processEvents();  // the load starts once the window is painted
        // Skipped rather than failed: once the load has finished, an interrupted load can no
        // longer be observed.
        if (window->CatalogueLoaded()) QSKIP("the catalogue loaded before the window could be closed");
        window->close();
        QVERIFY(!window->isVisible());
        QVERIFY(!window->CatalogueLoaded());
        // LastSelChip.TXT is read only after the window is destroyed, so anything written on close
        // or destruction is already on disk.
        window.reset();
        QCOMPARE(harness.ReadProgramFile("LastSelChip.TXT"), std::string("Q3L88"));
    }

    // The field is narrower than the text in the installed faces: all of it
    // shows, from its first letter.
    void theFirmwareListShowsTheWholeVersionText() {
        // The longer string is checked too; each version gets a fresh harness and is set before
        // Start so the probe reports it.
        for (const std::string version : {"TOVRIN-SIM V1.00", "TOVRIN-SIM V1.00 2013"}) {
            MainWindowHarness harness;
            harness.firmware.Settings().firmwareVersion = version;
            CVerantDlg& window = harness.Start();
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            QLineEdit* field = window.Combo(1009)->lineEdit();
            QCOMPARE(field->text(), QString::fromStdString(version));
            // Cursor position 0 means the line edit is scrolled to the text's first letter.
            QCOMPARE(field->cursorPosition(), 0);
            const QMargins margins = field->textMargins();
            // The measured text must fit inside the field less its margins and 4 further pixels;
            // on failure the font's point size is printed.
            QVERIFY2(field->fontMetrics().horizontalAdvance(field->text()) <=
                         field->width() - margins.left() - margins.right() - 4,
                     qPrintable(QString::number(field->font().pointSizeF())));
        }
    }

    void chipChangeRecordsTheChipAndReloadsAHexSourceSilently() {
        MainWindowHarness harness;
        CVerantDlg& window = harness.Start();
        // SelectFile answers the file dialog with demo.hex; loading it raises exactly one notice.
        SelectFile(harness, harness.Sample("demo.hex"));
        QCOMPARE(NoticesShown(harness).size(), std::size_t{1});
        QVERIFY(window.IsControlEnabled(1));
        // Cleared so the next check sees only prompts caused by the chip change.
        harness.prompts.ClearAsked();

        ChooseChip(window, QStringLiteral("K16S20"));
        QCOMPARE(harness.ReadProgramFile("LastSelChip.TXT"), std::string("K16S20"));
        QVERIFY(harness.prompts.Asked().empty());
        const auto* definition = window.Workbench().Catalogue().Find("K16S20");
        QVERIFY(definition);
        QCOMPARE(window.Workbench().SelectedChipName(), std::string("K16S20"));
        // The image is resized to the new chip's byte count and the source is still hex, so the
        // file was reloaded, not dropped.
        QCOMPARE(window.Workbench().ProgrammingImage().size(),
                 std::size_t{window.Workbench().ImageByteCount()});
        QVERIFY(window.Workbench().SourceIsHex());
        // Only Q3L88 offers three and four addresses.
        QVERIFY(!window.IsControlEnabled(1015));
        QVERIFY(!window.IsControlEnabled(1012));
    }

    void aBadFileAfterAGoodOneKeepsTheDownloadButton() {
        MainWindowHarness harness;
        CVerantDlg& window = harness.Start();
        SelectFile(harness, harness.Sample("demo.hex"));
        QVERIFY(window.IsControlEnabled(1));
        harness.prompts.ClearAsked();

        // Write returns the path of the file it created, which is then offered to the file dialog.
        const auto bad = harness.dir.Write("BROKEN.QVB", std::string("not a project file"));
        SelectFile(harness, bad);
        // The report uses \n line breaks and ends with one, while the notice text uses \r\n and
        // has no trailing break.
        QVERIFY(Text(window, 1005).endsWith(QStringLiteral("\n文件未打开！\n\n QVB文件格式错误！\n")));
        QCOMPARE(NoticesShown(harness),
                 std::vector<std::string>{"\r\n  文件未打开！\r\n\r\n QVB文件格式错误！"});
        // The failed load leaves the earlier hex source in place, so control 1 stays enabled.
        QVERIFY(window.IsControlEnabled(1));
        QVERIFY(window.Workbench().SourceLoaded());
    }

    void aCancelledFileDialogChangesNothing() {
        MainWindowHarness harness;
        CVerantDlg& window = harness.Start();
        const QString report = Text(window, 1005);
        // std::nullopt answers the file dialog as cancelled.
        SelectFile(harness, std::nullopt);
        QCOMPARE(Text(window, 1005), report);
        QCOMPARE(harness.prompts.Asked().size(), std::size_t{1});  // the file dialog only
        QVERIFY(!window.IsControlEnabled(1));
        QCOMPARE(Text(window, 1000), QStringLiteral("Please select qvb file / hex file "));
    }

    void theCloseBoxRecordsTheChipButEscapeDoesNot() {
        // Each case gets a fresh harness, so the two runs do not share LastSelChip.TXT.
        for (const bool closeBox : {true, false}) {
            MainWindowHarness harness;
            CVerantDlg& window = harness.Start();
            window.show();
            // Written after Start, so only a write made while closing can replace "before"; Escape
            // leaves it.
            harness.dir.Write("LastSelChip.TXT", std::string("before"));
            if (closeBox)
                window.close();
            else
                QTest::keyClick(&window, Qt::Key_Escape);
            QVERIFY(!window.isVisible());
            QCOMPARE(harness.ReadProgramFile("LastSelChip.TXT"), std::string(closeBox ? "Q3L88" : "before"));
        }
    }

    void theBurnerComesAndGoes() {
        MainWindowHarness harness(Devices::Samples, false);
        CVerantDlg& window = harness.Start();
        SelectFile(harness, harness.Sample("demo.hex"));
        // A source is loaded, but with the burner unplugged controls 1 and 3 stay off.
        QVERIFY(!window.IsControlEnabled(1));
        QVERIFY(!window.IsControlEnabled(3));
        QCOMPARE(window.ComboCount(1009), 0);

        harness.transport.plugged = true;
        // OnTimer(1) runs the probe at once instead of waiting for the 1000 ms timer.
        window.OnTimer(1);
        window.WaitForExchanges();
        QCOMPARE(window.ComboCount(1009), 1);
        QVERIFY(window.IsControlEnabled(1));
        QVERIFY(window.IsControlEnabled(3));
        // A second probe with the same burner still plugged must not add a duplicate entry.
        window.OnTimer(1);
        window.WaitForExchanges();
        QCOMPARE(window.ComboCount(1009), 1);

        harness.transport.plugged = false;
        window.OnTimer(1);
        window.WaitForExchanges();
        QCOMPARE(window.ComboCount(1009), 0);
        QVERIFY(!window.IsControlEnabled(1));
        QVERIFY(!window.IsControlEnabled(3));
        QVERIFY(Text(window, 1005).endsWith(QStringLiteral("No Burner Connected!\n")));
        // Controls 1024 and 1034 stay enabled after the burner goes.
        QVERIFY(window.IsControlEnabled(1024));
        QVERIFY(window.IsControlEnabled(1034));
    }

    void aWholeDownloadThroughTheWindow() {
        MainWindowHarness harness;
        CVerantDlg& window = harness.Start();
        window.show();
        SelectFile(harness, harness.Sample("demo.hex"));
        harness.prompts.ClearAsked();
        // Checks 1028 when it can, so the FT+PROGRAM path is taken where the chip allows it.
        if (window.IsControlEnabled(1028) && !window.IsChecked(1028))
            QTest::mouseClick(window.Button(1028), Qt::LeftButton);
        // The FT+PROGRAM confirmation is asked only when both 1028 and 1026 end up checked.
        const bool testAndProgram = window.IsChecked(1028) && window.IsChecked(1026);

        QSignalSpy captions(window.Progress(), &QWidget::windowTitleChanged);
        harness.prompts.QueueAnswer(true);   // open/short warning, where asked
        harness.prompts.QueueAnswer(true);   // FT+PROGRAM
        harness.prompts.QueueAnswer(false);  // do not overwrite demo.hex's project file
        if (!testAndProgram) harness.prompts.QueueAnswer(false);
        QTest::mouseClick(window.Button(1), Qt::LeftButton);
        window.WaitForExchanges();

        const std::vector<Question> asked = QuestionsAsked(harness);
        QVERIFY(!asked.empty());
        QCOMPARE(asked.back(), Question::OverwriteSource);
        if (testAndProgram) QCOMPARE(asked[asked.size() - 2], Question::FtProgramConfirm);
        // Three questions means the open/short warning came first.
        if (asked.size() == 3) QCOMPARE(asked.front(), Question::OpenShortWarning);

        // Ceiling division: for example, 2128 bytes in blocks of 64 give (2128 + 63) / 64 = 34
        // packets.
        const int imagePackets =
            static_cast<int>((window.Workbench().ImageByteCount() + tovrin::burner::kTransferBlockBytes - 1) /
                             tovrin::burner::kTransferBlockBytes);
        // One caption change per packet, counted from 0, so with 34 packets the first reads
        // "Progress :  0 / 34" and the last "Progress :  33 / 34".
        QCOMPARE(captions.size(), imagePackets);
        for (int i = 0; i < imagePackets; ++i)
            QCOMPARE(captions[i].at(0).toString(), QString::asprintf("Progress :  %d / %d", i, imagePackets));
        QVERIFY(!window.Progress()->isVisible());
        QVERIFY(Text(window, 1005).endsWith(QStringLiteral("\n下载成功!\n")));
        // The firmware ends up holding exactly the workbench's programming image.
        QCOMPARE(harness.firmware.HeldImage(), window.Workbench().ProgrammingImage());
        QVERIFY(window.IsControlEnabled(1));
        QVERIFY(window.IsControlEnabled(1034));
        QVERIFY(!window.DownloadActive());
        // The probe timer is active again after the download, so unplugging is still noticed.
        QVERIFY(window.ProbeTimer().isActive());
    }

    void declinedConfirmationSendsNothing() {
        MainWindowHarness harness;
        CVerantDlg& window = harness.Start();
        SelectFile(harness, harness.Sample("demo.hex"));
        if (!window.IsChecked(1028) && window.IsControlEnabled(1028))
            QTest::mouseClick(window.Button(1028), Qt::LeftButton);
        if (!window.IsChecked(1028)) QSKIP("the demo chip's pattern does not allow the test");
        harness.prompts.ClearAsked();
        // Three refusals cover whichever question comes first.
        for (int i = 0; i < 3; ++i) harness.prompts.QueueAnswer(false);
        // Snapshot of requests so far, to prove the declined flow sends nothing more.
        const auto requests = harness.firmware.RequestsReceived();
        QTest::keyClick(&window, Qt::Key_Return);  // Enter is button 1's command
        // The first refusal ends the flow, so only one question is asked.
        QCOMPARE(QuestionsAsked(harness).size(), std::size_t{1});
        QCOMPARE(harness.firmware.RequestsReceived(), requests);
        QVERIFY(window.IsControlEnabled(1));
        QVERIFY(window.IsControlEnabled(1024));
    }

    void enterIsIgnoredWhileTheDownloadButtonIsDisabled() {
        MainWindowHarness harness;
        CVerantDlg& window = harness.Start();
        window.show();
        QVERIFY(!window.IsControlEnabled(1));
        // With control 1 disabled, Enter neither closes the window nor starts anything that asks.
        QTest::keyClick(&window, Qt::Key_Return);
        QVERIFY(window.isVisible());
        QVERIFY(harness.prompts.Asked().empty());
    }

    void rollingCodeEnableAndAddressCount() {
        MainWindowHarness harness;
        CVerantDlg& window = harness.Start();
        SelectFile(harness, harness.Sample("demo.hex"));
        QCOMPARE(window.Workbench().SelectedChipName(), std::string("Q3L88"));
        // Rolling code starts enabled for Q3L88 after the demo file loads.
        QVERIFY(window.IsChecked(1034));

        // Choosing three addresses unchecks 1031 and enables the third edit 1036 but not 1037.
        QTest::mouseClick(window.Button(1015), Qt::LeftButton);  // three addresses
        QVERIFY(window.IsChecked(1015));
        QVERIFY(!window.IsChecked(1031));
        QVERIFY(window.IsControlEnabled(1036));
        QVERIFY(!window.IsControlEnabled(1037));
        tovrin::dialog::CHexEdit* third = window.HexEdit(1036);
        QTest::mouseClick(third, Qt::LeftButton);
        QTest::keyClicks(third, QStringLiteral("1234"));
        QCOMPARE(third->text(), QStringLiteral("1234"));

        // Back to one address: the three extra edits are reset to "0000" and disabled, whatever
        // was typed, while 1041 stays enabled.
        QTest::mouseClick(window.Button(1031), Qt::LeftButton);  // one address
        for (int edit : {1035, 1036, 1037}) {
            QCOMPARE(window.ControlText(edit), QStringLiteral("0000"));
            QVERIFY2(!window.IsControlEnabled(edit), qPrintable(QString::number(edit)));
        }
        QVERIFY(window.IsControlEnabled(1041));

        QTest::mouseClick(window.Button(1034), Qt::LeftButton);  // rolling code off
        // Turning rolling code off disables every listed control.
        for (int id : {1041, 1035, 1036, 1037, 1040, 1039, 1031, 1016, 1015, 1012})
            QVERIFY2(!window.IsControlEnabled(id), qPrintable(QString::number(id)));
        // 1040 holds eight digits, and they survive turning rolling code off and on.
        const QString initial = window.ControlText(1040);
        QCOMPARE(initial.size(), 8);
        QTest::mouseClick(window.Button(1034), Qt::LeftButton);  // on again
        QVERIFY(window.IsControlEnabled(1041));
        QVERIFY(window.IsControlEnabled(1015));
        QCOMPARE(window.ControlText(1040), initial);
    }

    void hexEditsKeepTheirDigitCount() {
        MainWindowHarness harness;
        CVerantDlg& window = harness.Start();
        SelectFile(harness, harness.Sample("demo.hex"));
        tovrin::dialog::CHexEdit* first = window.HexEdit(1041);
        QVERIFY(first->isEnabled());
        QTest::mouseClick(first, Qt::LeftButton);
        // Letters are stored upper-case, and the field keeps four digits: Backspace and Delete do
        // not shorten it, and "xyz" adds nothing.
        QTest::keyClicks(first, QStringLiteral("ab"));
        QTest::keyClick(first, Qt::Key_Backspace);
        QTest::keyClick(first, Qt::Key_Delete);
        QTest::keyClicks(first, QStringLiteral("xyz"));
        QCOMPARE(first->text().size(), 4);
        QVERIFY(first->text().startsWith(QStringLiteral("AB")));
        // 1040 and 1039 hold eight digits each.
        QCOMPARE(window.HexEdit(1040)->text().size(), 8);
        QCOMPARE(window.HexEdit(1039)->text().size(), 8);
    }

    void theContextMenuOpensTheAboutBox() {
        MainWindowHarness harness;
        CVerantDlg& window = harness.Start();
        const QList<QAction*> actions = window.SystemMenu()->actions();
        // Expected order: a separator, the about entry, then the save-as-production-task entry.
        QCOMPARE(actions.size(), 3);
        QVERIFY(actions[0]->isSeparator());
        QCOMPARE(actions[1]->text(), QStringLiteral("&About Verant..."));
        QCOMPARE(actions[2]->text(), QStringLiteral("另存为生产任务..."));

        QString aboutText;
        QImage icon;
        // trigger() blocks in the about box's modal loop, so this zero-delay timer runs inside it,
        // reads the caption and icon, then presses Escape to end the loop.
        QTimer::singleShot(0, [&] {
            auto* about = qobject_cast<tovrin::ui::CAboutDlg*>(QApplication::activeModalWidget());
            if (!about) return;
            aboutText = about->windowTitle();
            icon = about->ControlAs<QLabel>(tovrin::ui::kAboutIconId)->pixmap().toImage();
            QTest::keyClick(about, Qt::Key_Escape);
        });
        actions[1]->trigger();
        QCOMPARE(aboutText, QStringLiteral("关于..."));
        // The program icon is drawn: not empty, not one flat colour.
        QVERIFY(!icon.isNull());
        // More than two distinct colours rules out an empty or flat icon.
        QSet<QRgb> colours;
        for (int y = 0; y < icon.height(); ++y)
            for (int x = 0; x < icon.width(); ++x) colours.insert(icon.pixel(x, y));
        QVERIFY(colours.size() > 2);
    }

    void optionBytesComeBackThroughTheSynchronousCall() {
        MainWindowHarness harness;
        CVerantDlg& window = harness.Start();
        // BuildHeader runs first so the option buffer is taken from a built header.
        window.Workbench().BuildHeader();
        std::vector<uint8_t> buffer = window.Workbench().OptionByteBuffer();
        QCOMPARE(buffer.size(), std::size_t{32});
        // Flipping every bit makes byte 0 differ from its current value, so the copy back is
        // visible.
        buffer[0] ^= 0xFF;
        // A return of 0 is the expected result for an accepted buffer.
        QCOMPARE(window.ReceiveOptionBytes(buffer), 0);
        // Byte 0 of the option buffer lands at offset 48 of the working header.
        QCOMPARE(window.Workbench().WorkingHeader()[48], buffer[0]);
    }
};

// QTEST_MAIN builds the QApplication and runs each private slot; the moc include is needed because
// the Q_OBJECT class is defined in this file.
QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
