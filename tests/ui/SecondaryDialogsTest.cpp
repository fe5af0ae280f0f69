/*
 * Drives the option-word dialog, the data-buffer dialog and the pin-test window through real Qt
 * clicks and key presses, and checks the bytes each one hands back. CDlgOpt and OSset are built
 * directly over a FakeMainWindow. Its channel reads the window's buffer and records each write, so
 * a test can compare the bytes received against values worked out by hand. The data-buffer and
 * command-line tests instead start a full main window through MainWindowHarness, open dialogs with
 * its push buttons, and catch modal ones with WhenOpen, which must be armed before the click that
 * opens them. ScriptedPrompts supplies file answers in queue order and records every notice and
 * file request for later checks.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <array>
#include <functional>

#include "catalogue/CatalogueLoader.h"
#include "catalogue/DeviceCatalogue.h"
#include "cli/DialogSettings.h"
#include "image/DataBufferDump.h"
#include "image/Workbench.h"
#include "platform/dialog/CHexEdit.h"
#include "platform/dialog/TextConversion.h"
#include "platform/text/GbkText.h"
#include "tests/support/TempDirectory.h"
#include "tests/ui/MainWindowHarness.h"
#include "ui/CDlgBuf.h"
#include "ui/CDlgOpt.h"
#include "ui/OSset.h"

using tovrin::dialog::AskedPrompt;
using tovrin::dialog::ScriptedPrompts;
using tovrin::testing::MainWindowHarness;
using tovrin::ui::CDlgBuf;
using tovrin::ui::CDlgOpt;
using tovrin::ui::CVerantDlg;
using tovrin::ui::OSset;
namespace catalogue = tovrin::catalogue;
namespace image = tovrin::image;

namespace {

// Push button id of the option dialog's apply button; kCancel is its cancel button, and ids from
// 2001 and from 2101 are its row combos and row labels.
constexpr int kApply = 2201;
constexpr int kCancel = 2202;
// Check box id of the pin window's enable-test switch; ids such as 1103, 1106 and 1113 in the
// tests below are its pin-count choices.
constexpr int kEnableTest = 1102;
// Header offset of option word 0: Definition places word w at kOptionBlock + w, and the header
// checks below read the option block from here.
constexpr std::size_t kOptionBlock = 48;
// Offset of the six pin-test bytes within the option buffer, so the last of them, index 5, lands
// at header byte 48 + 16 + 5 = 69.
constexpr std::size_t kPinBytes = 16;

// The main window's end of the synchronous call, recorded.
struct FakeMainWindow {
    // The bytes a dialog reads on opening; each write replaces them, so a second dialog opened on
    // the same channel starts from the first one's result.
    std::vector<uint8_t> buffer;
    // Every write in call order, so a test can count applies and still see each one's bytes after
    // a later write.
    std::vector<std::vector<uint8_t>> received{};

    // Both lambdas capture this, so the FakeMainWindow must outlive any dialog built over the
    // channel and must not move; the read returns buffer by value, and the write always reports 0.
    tovrin::ui::OptionBytesChannel Channel() {
        return {[this] { return buffer; },
                [this](std::span<const uint8_t> bytes) {
                    received.emplace_back(bytes.begin(), bytes.end());
                    buffer.assign(bytes.begin(), bytes.end());
                    return 0;
                }};
    }
};

// One option item over bits bitStart to bitEnd of its word, with its name and its list of named
// values.
catalogue::OptionItem Item(std::string name, uint8_t bitStart, uint8_t bitEnd,
                           std::vector<catalogue::OptionValue> values) {
    catalogue::OptionItem item;
    item.name = std::move(name);
    item.bitStart = bitStart;
    item.bitEnd = bitEnd;
    item.values = std::move(values);
    return item;
}

// Word w gets header offset 48 + w and a declared count equal to its item list's size; only items
// whose Kind() is Select add to visibleItemCount.
catalogue::ChipDefinition Definition(std::vector<std::vector<catalogue::OptionItem>> words) {
    catalogue::ChipDefinition definition;
    for (std::size_t w = 0; w < words.size(); ++w) {
        catalogue::OptionWord word;
        word.headerOffset = static_cast<uint16_t>(kOptionBlock + w);
        word.items = std::move(words[w]);
        word.declaredItemCount = static_cast<uint8_t>(word.items.size());
        for (const auto& item : word.items)
            if (item.Kind() == catalogue::OptionItemKind::Select) ++definition.visibleItemCount;
        definition.optionWords.push_back(std::move(word));
    }
    definition.optionWordCount = static_cast<uint16_t>(definition.optionWords.size());
    return definition;
}

// Word 0: "振荡器" in bits 0-1 where two values share 1, a fixed 1 in bit 3 and
// "Wide" in bits 4-9, wider than the byte. Word 1: "Protect" in bit 0 and
// bit 1 the inverse of word 0's bit 0.
catalogue::ChipDefinition TestChip() {
    // revAddr takes the header offset of the word the reverse bit follows, kOptionBlock for word
    // 0, not the word's index.
    catalogue::OptionItem reverse = Item("REVERSE", 1, 1, {{"x", 0}});
    reverse.revAddr = kOptionBlock;
    reverse.revBit = 0;
    return Definition({
        {Item(tovrin::text::Utf8ToGbk("振荡器"), 0, 1, {{"A", 0}, {"B", 1}, {"C", 1}, {"D", 3}}),
         Item("fixed", 3, 3, {{"r", 1}}), Item("Wide", 4, 9, {{"lo", 0}, {"hi", 0x3F}, {"x", 0x0F}})},
        {Item("Protect", 0, 0, {{"On", 0}, {"Off", 1}}), reverse},
    });
}

// A catalogue holding one device under one name, so any other name, such as "NOSUCH" below, finds
// no chip.
catalogue::DeviceCatalogue CatalogueWith(std::string name, catalogue::ChipDefinition definition) {
    catalogue::DeviceCatalogue devices;
    devices.Add({name}, std::move(definition));
    return devices;
}

// Runs act on the dialog of type D that the owner opens next, from inside its
// modal run; a dialog still open afterwards is closed so that the run ends.
template <class D>
void WhenOpen(QWidget& owner, bool& ran, std::function<void(D&)> act) {
    // The zero-delay timer fires only when the event loop next runs, which happens inside the
    // dialog's own modal loop after the opening click; so WhenOpen must be called before that
    // click, and owner and ran, captured by reference, must outlive the run.
    QTimer::singleShot(0, &owner, [&owner, &ran, act] {
        // Takes the first visible D among the owner's children and skips hidden ones left from
        // earlier opens; if none is visible, ran stays false.
        for (D* dialog : owner.findChildren<D*>()) {
            if (!dialog->isVisible()) continue;
            ran = true;
            act(*dialog);
            // A failed QCOMPARE inside act returns from act early, and this reject then ends the
            // modal loop, so the test cannot hang waiting on an open dialog.
            if (dialog->isVisible()) dialog->done(QDialog::Rejected);
            return;
        }
    });
}

// A click on the indicator, where a check box or radio button takes it
// (the widget may be wider than its indicator and text).
void Click(QAbstractButton* button) {
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(7, button->height() / 2));
}

// The six pin bytes at offsets 16 to 21; the buffer must be at least 22 bytes long.
std::vector<uint8_t> PinBytes(const std::vector<uint8_t>& buffer) {
    return {buffer.begin() + kPinBytes, buffer.begin() + kPinBytes + 6};
}

// 32 zero bytes with the six given ones at offsets 16 to 21, which is long enough for PinBytes.
std::vector<uint8_t> BufferWithPinBytes(std::array<uint8_t, 6> bytes) {
    std::vector<uint8_t> buffer(32, 0x00);
    std::copy(bytes.begin(), bytes.end(), buffer.begin() + kPinBytes);
    return buffer;
}

// Pin numbers 1 to 40 whose check box is ticked, in ascending order, so the result compares
// directly with a Range.
std::vector<int> TickedPins(const OSset& window) {
    std::vector<int> pins;
    for (int pin = 1; pin <= 40; ++pin)
        if (window.IsChecked(image::PinCheckboxId(pin))) pins.push_back(pin);
    return pins;
}

std::vector<int> EnabledPins(const OSset& window) {
    std::vector<int> pins;
    for (int pin = 1; pin <= 40; ++pin)
        if (window.IsControlEnabled(image::PinCheckboxId(pin))) pins.push_back(pin);
    return pins;
}

// Inclusive at both ends; a first greater than last gives an empty vector.
std::vector<int> Range(int first, int last) {
    std::vector<int> numbers;
    for (int n = first; n <= last; ++n) numbers.push_back(n);
    return numbers;
}

// Texts of notice prompts in the order asked, with file requests left out.
std::vector<std::string> NoticesShown(const ScriptedPrompts& prompts) {
    std::vector<std::string> notices;
    for (const AskedPrompt& prompt : prompts.Asked())
        if (prompt.type == AskedPrompt::Type::Notice) notices.push_back(prompt.text);
    return notices;
}

// The first 80 bytes of the programming image, which take in the option block at offset 48; the
// image must be at least that long.
std::vector<uint8_t> Header(const image::Workbench& workbench) {
    const auto& image = workbench.ProgrammingImage();
    return {image.begin(), image.begin() + 80};
}

}  // namespace

class SecondaryDialogsTest : public QObject {
    Q_OBJECT

private slots:
    // --- configuration words -------------------------------------------

    void rowsDecodeTheCurrentBytes() {
        const catalogue::DeviceCatalogue devices = CatalogueWith("T1", TestChip());
        struct Case {
            uint8_t word0;
            int mode;  // selected entry of row 0
            int wide;  // of row 1
            const char* why;
        };
        // Traced: 0x01 has bits 0-1 = 1, which both B and C match, so entry 2 (C) is chosen. 0xF3
        // has bits 0-1 = 3, giving entry 3 (D), and bits 4-7 = 0x0F, giving Wide's entry 2 (x).
        const Case cases[] = {
            {0x01, 2, 0, "two values share 1: the later one"},
            {0x02, 0, 0, "2 matches no value: the first one"},
            {0xF3, 3, 2, "Wide's bits above 7 are not read: 0x0F, not 0x3F"},
        };
        for (const Case& c : cases) {
            // Word 1 is 0x00, so Protect's bit 0 reads as On, entry 0.
            FakeMainWindow main{{c.word0, 0x00}};
            ScriptedPrompts prompts;
            CDlgOpt dialog(devices, "T1", main.Channel(), prompts);
            dialog.show();
            QCOMPARE(dialog.windowTitle(), QStringLiteral("T1"));
            // TestChip stores the name GBK-encoded, so the label must show it converted back.
            QCOMPARE(dialog.ControlText(2101), QStringLiteral("振荡器"));
            // Row ids follow visible rows: 2001 is 振荡器, 2002 Wide and 2003 Protect, with fixed
            // skipped, so 2004 would belong to the reverse item if it had a row.
            QCOMPARE(dialog.ComboCount(2001), 4);
            QVERIFY2(dialog.ComboSelection(2001) == c.mode, c.why);
            QVERIFY2(dialog.ComboSelection(2002) == c.wide, c.why);
            QCOMPARE(dialog.ComboSelection(2003), 0);  // Protect: On
            QVERIFY(dialog.Control(2004) == nullptr);  // neither Fixed nor Reverse has a row
        }
    }

    void applyComposesTheBytesAnewAndHandsThemToTheMainWindow() {
        const catalogue::DeviceCatalogue devices = CatalogueWith("T1", TestChip());
        // With every byte 0xFF, word 0 reads D and Wide's x, and word 1 reads Protect Off.
        FakeMainWindow main{std::vector<uint8_t>(32, 0xFF)};
        main.buffer[2] = 0xAA;
        ScriptedPrompts prompts;
        CDlgOpt dialog(devices, "T1", main.Channel(), prompts);
        dialog.show();
        // Untouched lists re-compose: bit 2 no item covers becomes 0, the
        // fixed bit 3 is written, Wide's 0x0F fills bits 4-7.
        QTest::mouseClick(dialog.PushButton(kApply), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(!dialog.isVisible());
        QCOMPARE(main.received.size(), std::size_t{1});
        // 0xFB is traced as D's 3 in bits 0-1, bit 2 clear, the fixed 1 at 0x08, and 0x0F in bits
        // 4-7 at 0xF0, so 0x03 + 0x08 + 0xF0.
        QCOMPARE(main.received[0][0], uint8_t{0xFB});
        QCOMPARE(main.received[0][1], uint8_t{0x01});  // Off; word 0's bit 0 is set, so no reverse bit
        QCOMPARE(main.received[0][2], uint8_t{0xAA});  // beyond the option words: kept

        // Opened on the same channel, so it starts from the first apply's bytes, 0xFB and 0x01.
        CDlgOpt again(devices, "T1", main.Channel(), prompts);
        again.show();
        again.Combo(2001)->setCurrentIndex(0);  // A: bit 0 clear, so word 1 gets bit 1
        again.Combo(2002)->setCurrentIndex(1);  // hi (0x3F): bits 8 and 9 are lost
        QTest::mouseClick(again.PushButton(kApply), Qt::LeftButton);
        QCOMPARE(main.received.size(), std::size_t{2});
        // A puts 0 in bits 0-1, fixed adds 0x08, and only the low four bits of 0x3F fit in bits
        // 4-7, giving 0xF0. Word 1 keeps Protect Off at 0x01 and gains the reverse bit 0x02,
        // giving 0x03.
        QCOMPARE(main.received[1][0], uint8_t{0xF8});
        QCOMPARE(main.received[1][1], uint8_t{0x03});
        // Neither apply raised any prompt.
        QVERIFY(prompts.Asked().empty());
    }

    void cancelEscapeAndTheCloseBoxApplyNothing() {
        const catalogue::DeviceCatalogue devices = CatalogueWith("T1", TestChip());
        // Each way out comes after a change to row 0 and must leave both the recorded writes and
        // the buffer untouched.
        const std::vector<std::function<void(CDlgOpt&)>> leaves = {
            [](CDlgOpt& d) { QTest::mouseClick(d.PushButton(kCancel), Qt::LeftButton); },
            [](CDlgOpt& d) { QTest::keyClick(&d, Qt::Key_Escape); },
            [](CDlgOpt& d) { d.close(); },
            // Enter with no push button focused is the framework's OK: it closes, nothing applied.
            [](CDlgOpt& d) {
                d.Combo(2001)->setFocus();
                QTest::keyClick(d.Combo(2001), Qt::Key_Return);
            },
        };
        for (const auto& leave : leaves) {
            FakeMainWindow main{std::vector<uint8_t>(32, 0x5A)};
            ScriptedPrompts prompts;
            CDlgOpt dialog(devices, "T1", main.Channel(), prompts);
            dialog.show();
            // A selection is changed first so that an apply, had one happened, would show in the
            // bytes.
            dialog.Combo(2001)->setCurrentIndex(3);
            leave(dialog);
            QVERIFY(!dialog.isVisible());
            QVERIFY(main.received.empty());
            QCOMPARE(main.buffer, std::vector<uint8_t>(32, 0x5A));
        }
    }

    void aChipWithoutOptionWordsRefusesToApply() {
        const catalogue::DeviceCatalogue devices = CatalogueWith("T1", TestChip());
        FakeMainWindow main{std::vector<uint8_t>(32, 0x11)};
        ScriptedPrompts prompts;
        CDlgOpt dialog(devices, "NOSUCH", main.Channel(), prompts);
        dialog.show();
        // With no chip found, the dialog takes this fixed small size and holds only its buttons.
        QCOMPARE(dialog.size(), QSize(300, 108));
        QCOMPARE(dialog.PushButton(kApply)->geometry().top(), 40);
        QTest::mouseClick(dialog.PushButton(kApply), Qt::LeftButton);
        // A refused apply shows exactly one notice and leaves the dialog open, so the user can
        // still cancel.
        QCOMPARE(NoticesShown(prompts), std::vector<std::string>{"Invalid Device files!"});
        QVERIFY(dialog.isVisible());
        QVERIFY(main.received.empty());
        QTest::mouseClick(dialog.PushButton(kCancel), Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
    }

    void manyRowsScrollAndStayUsable() {
        // 150 one-bit items, all on bit 0 of word 0.
        std::vector<catalogue::OptionItem> items;
        for (int i = 0; i < 150; ++i)
            items.push_back(Item("Bit" + std::to_string(i), 0, 0, {{"clear", 0}, {"set", 1}}));
        const catalogue::DeviceCatalogue devices = CatalogueWith("BIG", Definition({items}));
        FakeMainWindow main{std::vector<uint8_t>(32, 0x00)};
        ScriptedPrompts prompts;
        CDlgOpt dialog(devices, "BIG", main.Channel(), prompts);
        dialog.show();
        QVERIFY(dialog.RowScrollArea() != nullptr);
        // The dialog must fit on the screen, so the rows scroll while the apply button stays
        // inside the dialog.
        QVERIFY(dialog.height() <= dialog.screen()->availableGeometry().height());
        QVERIFY(dialog.PushButton(kApply)->geometry().bottom() < dialog.height());
        // Rows past the hundredth have ids that meet no label or button.
        QCOMPARE(dialog.ControlText(2101 + 99), QStringLiteral("Bit99"));
        // At row index 100 the pattern 2001 + i would give 2101, the first label's id, and its
        // label would get 2201, kApply's id; so from there on combos use 100000 + i and labels use
        // 200000 + i.
        QComboBox* last = dialog.Combo(100000 + 149);
        QVERIFY(last != nullptr);
        QCOMPARE(dialog.ControlText(200000 + 149), QStringLiteral("Bit149"));
        // The last row is scrolled into view before it is changed, as a user would do.
        dialog.RowScrollArea()->ensureWidgetVisible(last);
        last->setCurrentIndex(1);
        QTest::mouseClick(dialog.PushButton(kApply), Qt::LeftButton);
        QCOMPARE(main.received.size(), std::size_t{1});
        // The other 149 rows hold clear, so the set bit comes from the last row alone.
        QCOMPARE(main.received[0][0], uint8_t{0x01});
    }

    // --- data buffer ------------------------------------------------------

    void theDataBufferShowsTheImageAndSavesItAs() {
        MainWindowHarness harness;
        CVerantDlg& window = harness.Start();
        window.OpenSource(harness.Sample("demo.hex"));
        // Clears the prompts raised by opening the source, so that the kinds compared at the end
        // are only the dialog's.
        harness.prompts.ClearAsked();
        const std::filesystem::path saved = harness.dir / "copy.qvb";
        harness.prompts.QueueFile(saved);                              // 另存为...
        harness.prompts.QueueFile(std::nullopt);                       // Escape, then cancelled
        harness.prompts.QueueFile(harness.dir / "missing" / "x.qvb");  // close box, cannot be written
        bool ran = false;
        // Armed before the button 6 click that opens the dialog modally.
        WhenOpen<CDlgBuf>(window, ran, [&](CDlgBuf& dialog) {
            const image::Workbench& bench = window.Workbench();
            // Both sides pass through WithLineFeeds, so the comparison sees a single line-break
            // form.
            QCOMPARE(tovrin::dialog::WithLineFeeds(dialog.ControlText(1034)),
                     tovrin::dialog::WithLineFeeds(
                         tovrin::dialog::FromUtf8(image::ImageDumpText(bench.ProgrammingImage()))));
            QVERIFY(dialog.ControlText(1034).startsWith(QStringLiteral("0000:  3351 ")));
            QCOMPARE(tovrin::dialog::WithLineFeeds(dialog.ControlText(1035)),
                     tovrin::dialog::WithLineFeeds(
                         tovrin::dialog::FromUtf8(image::OptionDumpText(bench.OptionByteBuffer()))));
            QCOMPARE(dialog.ControlText(1036), tovrin::dialog::FromUtf8(bench.RomChecksumText()));
            QCOMPARE(dialog.ControlText(1037), tovrin::dialog::FromUtf8(bench.QvbChecksumText()));
            const auto& header = bench.WorkingHeader();
            // The saved checksum is the little-endian word at header bytes 30 and 31: 0x34 at 30
            // and 0x12 at 31 read as 0x1234.
            QCOMPARE(bench.SavedImageChecksum(), uint16_t(header[30] | header[31] << 8));

            // Button 2 asks for a file name and writes the programming image there, and the dialog
            // stays open.
            QTest::mouseClick(dialog.PushButton(2), Qt::LeftButton);
            QVERIFY(dialog.isVisible());
            QCOMPARE(tovrin::testing::ReadAll(saved), bench.ProgrammingImage());
            // Escape raises the second save request, which is answered with nothing, and does not
            // close the dialog.
            QTest::keyClick(&dialog, Qt::Key_Escape);
            QVERIFY(dialog.isVisible());
            // The close box raises the third request; its path lies in a folder that does not
            // exist, so the write fails with the one notice and no folder is made.
            dialog.close();
            QVERIFY(dialog.isVisible());
            QVERIFY(!std::filesystem::exists(harness.dir / "missing"));
            // Of the presses here, only button 1 closes the dialog.
            QTest::mouseClick(dialog.PushButton(1), Qt::LeftButton);
            QVERIFY(!dialog.isVisible());
        });
        QTest::mouseClick(window.PushButton(6), Qt::LeftButton);
        QVERIFY(ran);
        std::vector<AskedPrompt::Type> kinds;
        for (const AskedPrompt& prompt : harness.prompts.Asked()) kinds.push_back(prompt.type);
        QCOMPARE(kinds,
                 (std::vector<AskedPrompt::Type>{AskedPrompt::Type::SaveFile, AskedPrompt::Type::SaveFile,
                                                 AskedPrompt::Type::SaveFile, AskedPrompt::Type::Notice}));
        const auto& request = harness.prompts.Asked().front().file;
        // The filter is bar-separated description and pattern pairs that end with two bars.
        QCOMPARE(request.filter, std::string("QVB Files (*.qvb)|*.qvb|All Files (*.*)|*.*||"));
        QCOMPARE(request.initialFileName, std::string("*.qvb"));
        // All three queued answers were used, one for each save request.
        QVERIFY(harness.prompts.ScriptUsedUp());
    }

    void theDataBufferViewTakesTheHeaderAsSaved() {
        MainWindowHarness harness;
        CVerantDlg& window = harness.Start();
        window.OpenSource(harness.Sample("demo.hex"));
        const std::filesystem::path project = harness.dir / "demo.qvb";
        // Saved as a project and reopened from it, so a later download would write over that file.
        QVERIFY(window.Workbench().SaveImageAs(project));
        window.OpenSource(project);
        // A changed setting makes the project file's download ask to overwrite
        // it, unless the data-buffer view was opened since. Without its view,
        // button 6 still takes the controls into the header.
        const auto openView = window.openDataBuffer;
        for (const bool viewed : {false, true}) {
            // Changes a setting again in each pass, so the header always has something new to take
            // in.
            Click(window.Button(1024));
            bool ran = false;
            // With an empty handler, button 6 opens no dialog, so ran stays false.
            window.openDataBuffer = viewed ? openView : std::function<void()>{};
            WhenOpen<CDlgBuf>(window, ran, [](CDlgBuf& dialog) {
                QTest::mouseClick(dialog.PushButton(1), Qt::LeftButton);
            });
            QTest::mouseClick(window.PushButton(6), Qt::LeftButton);
            QCOMPARE(ran, viewed);
            bool asked = false;
            window.Workbench().DecideSave(
                [&](image::Question, std::string_view) { return asked = true, false; });
            // A question comes only in the pass where the view was not opened after the change.
            QCOMPARE(asked, !viewed);
        }
    }

    // --- pin test ---------------------------------------------------------

    void pinTestOpensFromTheStoredBytes() {
        struct Case {
            std::array<uint8_t, 6> bytes;
            bool enabled;
            int radio;
            std::vector<int> enabledPins;
        };
        // Only the sixth byte differs between these cases, so it alone decides the enable box, the
        // chosen count and which pins are enabled.
        const Case cases[] = {
            {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, false, 1113, {}},
            {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, false, 1113, {}},
            {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x2D}, true, 1111, Range(5, 36)},
        };
        for (const Case& c : cases) {
            FakeMainWindow main{BufferWithPinBytes(c.bytes)};
            OSset window(main.Channel());
            window.show();
            QCOMPARE(window.IsChecked(kEnableTest), c.enabled);
            QVERIFY(window.IsChecked(c.radio));
            // Choice 1103 is enabled exactly when the test is on.
            QCOMPARE(window.IsControlEnabled(1103), c.enabled);
            QCOMPARE(EnabledPins(window), c.enabledPins);
            // The first five bytes are all 0xFF, so no pin comes up ticked.
            QVERIFY(TickedPins(window).empty());
        }
        // Pins ticked in the stored form (a 0 bit) come up ticked: row 20 is pins 20 and 21.
        FakeMainWindow main{BufferWithPinBytes({0xFF, 0xFF, 0xFF, 0xFF, 0x3F, 0x2D})};
        OSset window(main.Channel());
        window.show();
        QCOMPARE(TickedPins(window), (std::vector<int>{20, 21}));
    }

    void pinTestOkWritesTheStoredForm() {
        struct Case {
            std::array<uint8_t, 6> before;
            std::function<void(OSset&)> choose;
            std::array<uint8_t, 6> after;
        };
        // In the second case a plain OK with the test off still turns bytes 1 and 3 into 0x3F, so
        // the bytes are composed from the window's state rather than copied back.
        const Case cases[] = {
            {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, [](OSset&) {}, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
            {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, [](OSset&) {}, {0xFF, 0x3F, 0xFF, 0x3F, 0xFF, 0x7F}},
            // On, "16": rows 13-20 tested; byte 21 keeps bits 7-6, sets bit 5, code NOT 7.
            {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
             [](OSset& w) {
                 Click(w.Button(kEnableTest));
                 Click(w.Button(1106));
             },
             {0xFF, 0xFF, 0xFF, 0x00, 0x00, 0xE8}},
        };
        for (const Case& c : cases) {
            FakeMainWindow main{BufferWithPinBytes(c.before)};
            OSset window(main.Channel());
            window.show();
            c.choose(window);
            // Push button 1 is OK: it closes the window and makes exactly one write.
            QTest::mouseClick(window.PushButton(1), Qt::LeftButton);
            QVERIFY(!window.isVisible());
            QCOMPARE(main.received.size(), std::size_t{1});
            const std::array<uint8_t, 6>& expected = c.after;
            QCOMPARE(PinBytes(main.received[0]), std::vector<uint8_t>(expected.begin(), expected.end()));
        }
    }

    void pinTestClicksFollowThePinCount() {
        FakeMainWindow main{BufferWithPinBytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})};
        OSset window(main.Channel());
        window.show();
        // Turning the test on with no count stored selects choice 1113, enables all 40 pins and
        // ticks none.
        Click(window.Button(kEnableTest));
        QVERIFY(window.IsChecked(1113));
        QVERIFY(TickedPins(window).empty());
        QCOMPARE(EnabledPins(window), Range(1, 40));
        Click(window.Button(1103));  // "8"
        QCOMPARE(TickedPins(window), Range(17, 24));
        QCOMPARE(EnabledPins(window), Range(17, 24));
        // The chip outline and its notch move and resize with the count; these are the rectangles
        // expected for 8 pins.
        QCOMPARE(window.ChipBodyFrame()->geometry(), QRect(84, 282, 96, 60));
        QCOMPARE(window.NotchFrame()->geometry(), QRect(122, 282, 20, 10));
        // A pin unticked by hand stays so until the next pin-count click.
        Click(window.Button(image::PinCheckboxId(17)));
        QCOMPARE(TickedPins(window), Range(18, 24));
        Click(window.Button(1113));  // "其它"
        QVERIFY(TickedPins(window).empty());
        QCOMPARE(EnabledPins(window), Range(1, 40));
        // Cancel after all that hands nothing back.
        QTest::mouseClick(window.PushButton(2), Qt::LeftButton);
        QVERIFY(!window.isVisible());
        QVERIFY(main.received.empty());
        // Cancel leaves the six stored 0xFF bytes as they were.
        QCOMPARE(PinBytes(main.buffer), std::vector<uint8_t>(6, 0xFF));
    }

    void everyPressOfOsSettingsOpensAFurtherWindow() {
        MainWindowHarness harness;
        CVerantDlg& window = harness.Start();
        // Two presses without closing give two separate, visible windows, so the window is neither
        // modal nor reused.
        QTest::mouseClick(window.PushButton(1055), Qt::LeftButton);
        QTest::mouseClick(window.PushButton(1055), Qt::LeftButton);
        const QList<OSset*> opened = window.findChildren<OSset*>();
        QCOMPARE(opened.size(), qsizetype{2});
        QVERIFY(opened[0] != opened[1] && opened[0]->isVisible() && opened[1]->isVisible());
        OSset& first = *opened[0];
        QVERIFY(first.IsChecked(kEnableTest));  // the demo chip comes with the test on, "18"
        QVERIFY(first.IsChecked(1107));
        // Choosing "40" and then OK writes through to the working header.
        Click(first.Button(1112));  // "40"
        QTest::mouseClick(first.PushButton(1), Qt::LeftButton);
        QVERIFY(!first.isVisible());
        QVERIFY(opened[1]->isVisible());
        const auto& header = window.Workbench().WorkingHeader();
        // Header bytes 64 to 68 hold the first five pin bytes, all 0x00 after "40"; only the low
        // six bits of the sixth, at 69, are checked.
        for (std::size_t b = 0; b < 5; ++b) QCOMPARE(header[kOptionBlock + kPinBytes + b], uint8_t{0x00});
        QCOMPARE(header[kOptionBlock + 21] & 0x3F, 0x2E);
        // The window is kept, hidden, for the rest of the run.
        QCOMPARE(window.findChildren<OSset*>().size(), qsizetype{2});
    }

    void aPinTestAnsweringLaterKeepsWhatWasTypedMeanwhile() {
        MainWindowHarness harness;
        CVerantDlg& window = harness.Start();
        window.OpenSource(harness.Sample("demo.hex"));  // brings the rolling code on
        // Control 1040 must be editable before anything is typed into it.
        QVERIFY(!window.IsControlReadOnly(1040));
        QTest::mouseClick(window.PushButton(1055), Qt::LeftButton);
        // The newest child is the window just opened.
        OSset& pins = *window.findChildren<OSset*>().back();
        window.HexEdit(1040)->SetText("12345678");  // the initial value, typed while the pin test is open
        // OK in the pin window must not put back the 1040 value it saw when it opened.
        QTest::mouseClick(pins.PushButton(1), Qt::LeftButton);
        QCOMPARE(window.ControlText(1040), QStringLiteral("12345678"));
        QCOMPARE(window.Workbench().Controls().initialValue.Text(), std::string("12345678"));
    }

    // --- the same choices through the command line's rules ---------------

    void dialogsGiveTheHeaderTheCommandLineGives() {
        MainWindowHarness harness;
        CVerantDlg& window = harness.Start();
        window.OpenSource(harness.Sample("demo.hex"));
        bool ran = false;
        // Armed before push button 5 opens the option dialog.
        WhenOpen<CDlgOpt>(window, ran, [](CDlgOpt& dialog) {
            QCOMPARE(dialog.ControlText(2101), QStringLiteral("振荡器模式"));
            // Entries are chosen by their text, so list order does not matter; the same texts
            // appear as command-line settings below.
            dialog.Combo(2001)->setCurrentIndex(dialog.Combo(2001)->findText(QStringLiteral("内部RC")));
            QCOMPARE(dialog.ControlText(2102), QStringLiteral("看门狗"));
            dialog.Combo(2002)->setCurrentIndex(dialog.Combo(2002)->findText(QStringLiteral("使能")));
            QTest::mouseClick(dialog.PushButton(kApply), Qt::LeftButton);
        });
        QTest::mouseClick(window.PushButton(5), Qt::LeftButton);
        QVERIFY(ran);
        QTest::mouseClick(window.PushButton(1055), Qt::LeftButton);
        OSset& pins = *window.findChildren<OSset*>().back();
        Click(pins.Button(1106));  // "16"
        QTest::mouseClick(pins.PushButton(1), Qt::LeftButton);
        // Builds the header from the current controls so it can be compared.
        window.Workbench().BuildHeader();

        // A second workbench on the same folder, driven only by the command-line settings.
        const catalogue::CatalogueLoad load = catalogue::LoadCatalogue(harness.dir.path());
        image::Workbench command(harness.dir.path(), load.catalogue);
        QVERIFY(load.initialSelection.has_value());
        // Takes the same initial chip and source file as the window.
        command.SelectInitialChip(*load.initialSelection);
        QVERIFY(command.SelectSourceFile(harness.Sample("demo.hex")).success);
        tovrin::cli::DialogSettings settings;
        // Each name=value entry uses the item and value texts picked in the dialog, and "16" names
        // the count chosen with 1106.
        settings.config = {"振荡器模式=内部RC", "看门狗=使能"};
        settings.osTest = "16";
        QVERIFY(tovrin::cli::ApplyDialogSettings(command, settings));
        command.BuildHeader();
        // Both paths must give the same first 80 bytes, option block included.
        QCOMPARE(Header(window.Workbench()), Header(command));
        // IRC, watchdog on, the fixed bit, no power-up delay.
        QCOMPARE(Header(command)[kOptionBlock], uint8_t{0x3D});
    }
};

// QTEST_MAIN supplies main, creates the QApplication and runs each private slot in turn; the moc
// include provides the meta-object code that Q_OBJECT needs in a .cpp file.
QTEST_MAIN(SecondaryDialogsTest)
#include "SecondaryDialogsTest.moc"
