/*
 * Drives the Qt-backed prompts with real widgets. Message boxes are answered by a timer that waits
 * for the modal box, records caption, text, icon and button count, and clicks a chosen button.
 * File dialogs are shown and inspected through the child widgets of Qt's own dialog. The checks
 * cover captions, icons, line endings, how a pipe-separated filter string becomes name filters,
 * case-insensitive matching and save-dialog settings.
 */
#include "platform/dialog/QtPrompts.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <set>

#include "tests/support/TempDirectory.h"

using namespace tovrin::dialog;

namespace {

struct SeenBox {
    QString caption;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttonCount = 0;
};

// Waits for the message box the prompt shows, notes it and presses a button.
void AnswerNextBox(SeenBox& seen, QMessageBox::StandardButton answer) {
    // The timer is parented to the application so it outlives this function; it must be armed
    // before the prompt is called, since the prompt blocks in the box's modal loop until the click
    // arrives.
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, &seen, answer] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // Until a message box is up, each tick does nothing and polling goes on every 10 ms.
        if (box == nullptr) return;
        poll->stop();
        poll->deleteLater();
        // Everything is copied out before the click, which closes the box.
        seen = {box->windowTitle(), box->text(), box->icon(), static_cast<int>(box->buttons().size())};
        box->button(answer)->click();
    });
    poll->start(10);
}

// The names the file dialog lists under its current filter.
std::set<QString> ListedNames(QFileDialog& dialog) {
    std::set<QString> names;
    auto* view = dialog.findChild<QAbstractItemView*>(QStringLiteral("listView"));
    if (view == nullptr || view->model() == nullptr) return names;
    const QModelIndex root = view->rootIndex();
    for (int row = 0; row < view->model()->rowCount(root); ++row) {
        const QModelIndex index = view->model()->index(row, 0, root);
        // Files outside the current filter can stay in the model as disabled rows, so only enabled
        // rows count as listed.
        if (index.flags() & Qt::ItemIsEnabled) names.insert(index.data().toString());
    }
    return names;
}

}  // namespace

class QtPromptsTest : public QObject {
    Q_OBJECT
private slots:
    void questionsAreRealYesNoBoxesCaptionedVelmora();
    void noticesAreOkBoxesCaptionedWithTheApplicationTitle();
    void fileFiltersShowAsGivenAndIgnoreCase();
    void saveDialogsAddTheDefaultExtension();
};

void QtPromptsTest::questionsAreRealYesNoBoxesCaptionedVelmora() {
    QtPrompts prompts;
    SeenBox seen;
    AnswerNextBox(seen, QMessageBox::Yes);
    QVERIFY(prompts.Ask(1, "文件改变，是否覆盖源文件? ", PromptIcon::Warning));
    QCOMPARE(seen.caption, QStringLiteral("Velmora"));
    QCOMPARE(seen.text, QStringLiteral("文件改变，是否覆盖源文件? "));
    QCOMPARE(seen.icon, QMessageBox::Warning);
    QCOMPARE(seen.buttonCount, 2);

    AnswerNextBox(seen, QMessageBox::No);
    // No makes Ask return false, and without an icon argument the box shows none.
    QVERIFY(!prompts.Ask(2, "?"));
    QCOMPARE(seen.icon, QMessageBox::NoIcon);
}

void QtPromptsTest::noticesAreOkBoxesCaptionedWithTheApplicationTitle() {
    QtPrompts prompts;
    SeenBox seen;
    AnswerNextBox(seen, QMessageBox::Ok);
    // Notify turns each \r\n into \n, and its caption is the application title rather than the
    // fixed one Ask uses.
    prompts.Notify("\r\n  文件未打开！\r\n\r\n QVB文件格式错误！");
    QCOMPARE(seen.caption, QStringLiteral("Tovrin"));
    QCOMPARE(seen.text, QStringLiteral("\n  文件未打开！\n\n QVB文件格式错误！"));
    QCOMPARE(seen.buttonCount, 1);

    prompts.SetApplicationTitle("tovrin-dev");
    AnswerNextBox(seen, QMessageBox::Ok);
    prompts.Notify("x", PromptIcon::Warning);
    QCOMPARE(seen.caption, QStringLiteral("tovrin-dev"));
    QCOMPARE(seen.icon, QMessageBox::Warning);
}

void QtPromptsTest::fileFiltersShowAsGivenAndIgnoreCase() {
    tovrin::testing::TempDirectory folder;
    for (const char* name : {"DEMO.QVB", "demo.qvb", "Mixed.Qvb", "other.HEX", "README"})
        folder.Write(name, "x");
    // The filter is pairs of display text and pattern, split by '|' and closed by '||', so three
    // pairs give three entries in the type box.
    const FileDialogRequest request{
        .filter = "QVB Files (*.qvb)|*.qvb|Hex Files (*.hex)|*.hex|All Files (*.*)|*.*||",
        .defaultExtension = "*.qvb",
        .initialFileName = "*.qvb",
        .directory = folder.path()};
    const auto dialog = MakeFileDialog(nullptr, request, FileDialogMode::Open);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));

    auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    QVERIFY(types != nullptr);
    QCOMPARE(types->count(), 3);
    QCOMPARE(types->itemText(0), QStringLiteral("QVB Files (*.qvb)"));
    QCOMPARE(types->itemText(2), QStringLiteral("All Files (*.*)"));

    using Names = std::set<QString>;
    // QTRY_COMPARE retries because the list fills asynchronously; all three spellings of .qvb are
    // listed, so matching ignores case.
    QTRY_COMPARE(ListedNames(*dialog), (Names{"DEMO.QVB", "demo.qvb", "Mixed.Qvb"}));
    // The name box starts with the pattern, as the platform's dialog shows it.
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QVERIFY(name != nullptr);
    QCOMPARE(name->text(), QStringLiteral("*.qvb"));
    dialog->selectNameFilter(dialog->nameFilters().at(1));
    QTRY_COMPARE(ListedNames(*dialog), (Names{"other.HEX"}));
    dialog->selectNameFilter(dialog->nameFilters().at(2));
    // *.* also lists README, which has no dot.
    QTRY_COMPARE(ListedNames(*dialog), (Names{"DEMO.QVB", "demo.qvb", "Mixed.Qvb", "other.HEX", "README"}));
}

void QtPromptsTest::saveDialogsAddTheDefaultExtension() {
    const FileDialogRequest request{.filter = "QVB Files (*.qvb)|*.qvb|All Files (*.*)|*.*||",
                                    .defaultExtension = "*.qvb",
                                    .initialFileName = "*.qvb"};
    const auto dialog = MakeFileDialog(nullptr, request, FileDialogMode::Save);
    QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    QCOMPARE(dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text(), QStringLiteral("*.qvb"));
    // The default extension loses its leading "*." to become the suffix added to names typed
    // without one, and overwrite confirmation stays on.
    QCOMPARE(dialog->defaultSuffix(), QStringLiteral("qvb"));
    QVERIFY(!dialog->testOption(QFileDialog::DontConfirmOverwrite));

    FileDialogRequest listed;
    // Filters may also come as a list of names with patterns, each becoming one filter with its
    // patterns joined by spaces in parentheses.
    listed.filters = {{"Project files", {"*.qvb", "*.hex"}}};
    const auto fromList = MakeFileDialog(nullptr, listed, FileDialogMode::Open);
    QCOMPARE(fromList->nameFilters(), QStringList{QStringLiteral("Project files (*.qvb *.hex)")});
}

// QTEST_MAIN creates the QApplication the widgets need and runs each private slot as a test.
QTEST_MAIN(QtPromptsTest)
#include "QtPromptsTest.moc"
