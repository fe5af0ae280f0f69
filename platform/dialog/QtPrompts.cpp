/*
 * Shows messages, yes/no questions and file dialogs with Qt widgets over parent_. Notify and Ask
 * run a modal QMessageBox in plain text with line feeds normalised. The file choosers build a
 * QFileDialog through MakeFileDialog, which turns FileFilters into Qt name filters with
 * NameFiltersFor. RunFileDialog gives the first selected file as a path, or nullopt when the
 * dialog is cancelled.
 */
#include "platform/dialog/QtPrompts.h"

#include <QDir>
#include <QFileDialog>
#include <QMessageBox>

#include "platform/dialog/TextConversion.h"

namespace tovrin::dialog {
namespace {

// PromptIcon::None, and any value outside the listed cases, gives NoIcon.
QMessageBox::Icon IconFor(PromptIcon icon) {
    switch (icon) {
        case PromptIcon::Information:
            return QMessageBox::Information;
        case PromptIcon::Warning:
            return QMessageBox::Warning;
        case PromptIcon::Question:
            return QMessageBox::Question;
        case PromptIcon::None:
            break;
    }
    return QMessageBox::NoIcon;
}

// Leading stars and dots are dropped: "*.qvb" and ".qvb" both give "qvb", and "*.*" gives an empty
// suffix, so no default suffix is set.
QString DefaultSuffixOf(std::string_view extension) {
    while (!extension.empty() && (extension.front() == '*' || extension.front() == '.'))
        extension.remove_prefix(1);
    return FromUtf8(extension);
}

std::optional<std::filesystem::path> RunFileDialog(QFileDialog& dialog) {
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    // An accepted dialog with nothing selected counts as cancelled.
    if (files.isEmpty()) return std::nullopt;
    return ToPath(files.first());
}

}  // namespace

void QtPrompts::Notify(std::string_view text, PromptIcon icon) {
    QMessageBox box(IconFor(icon), FromUtf8(ApplicationTitle()), WithLineFeeds(FromUtf8(text)),
                    QMessageBox::Ok, parent_);
    // The text is shown as given, never read as rich-text markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

bool QtPrompts::Ask(int, std::string_view text, PromptIcon icon) {
    QMessageBox box(IconFor(icon), FromUtf8(kQuestionCaption), WithLineFeeds(FromUtf8(text)),
                    QMessageBox::Yes | QMessageBox::No, parent_);
    box.setTextFormat(Qt::PlainText);
    // Enter answers Yes and Escape answers No; only a Yes result returns true.
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

std::optional<std::filesystem::path> QtPrompts::ChooseFileToOpen(const FileDialogRequest& request) {
    // The unique_ptr deletes the dialog when the call returns, although it has a parent.
    const std::unique_ptr<QFileDialog> dialog = MakeFileDialog(parent_, request, FileDialogMode::Open);
    return RunFileDialog(*dialog);
}

std::optional<std::filesystem::path> QtPrompts::ChooseFileToSave(const FileDialogRequest& request) {
    const std::unique_ptr<QFileDialog> dialog = MakeFileDialog(parent_, request, FileDialogMode::Save);
    return RunFileDialog(*dialog);
}

// Each filter becomes one Qt entry such as "Demo (*.qvb *.demo)", in the filters' order.
QStringList NameFiltersFor(const std::vector<FileFilter>& filters) {
    QStringList nameFilters;
    for (const FileFilter& filter : filters) {
        QStringList patterns;
        for (const std::string& pattern : filter.patterns) {
            // Qt's "*" is what "*.*" means in these filters: every name.
            patterns << (pattern == "*.*" ? QStringLiteral("*") : FromUtf8(pattern));
        }
        // Qt reads the patterns from the last parenthesised group, which
        // HideNameFilterDetails keeps out of sight: the user sees the
        // description as given.
        nameFilters << FromUtf8(filter.description) + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
                           QLatin1Char(')');
    }
    return nameFilters;
}

std::unique_ptr<QFileDialog> MakeFileDialog(QWidget* parent, const FileDialogRequest& request,
                                            FileDialogMode mode) {
    auto dialog = std::make_unique<QFileDialog>(parent);
    // Qt's own dialog is used instead of the platform's, so the options set below take effect.
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    dialog->setOption(QFileDialog::HideNameFilterDetails, true);
    if (mode == FileDialogMode::Open) {
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        // Open accepts only an existing file; Save accepts any name.
        dialog->setFileMode(QFileDialog::ExistingFile);
    } else {
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
    }
    if (!request.title.empty()) dialog->setWindowTitle(FromUtf8(request.title));
    const QStringList nameFilters = NameFiltersFor(request.Filters());
    // With no filters, the dialog keeps its default list.
    if (!nameFilters.isEmpty()) dialog->setNameFilters(nameFilters);
    // DEMO.QVB and demo.qvb both belong under "*.qvb".
    dialog->setFilter(dialog->filter() & ~QDir::CaseSensitive);
    const QString suffix = DefaultSuffixOf(request.defaultExtension);
    // In Save mode Qt appends this suffix to a typed name that has none.
    if (!suffix.isEmpty()) dialog->setDefaultSuffix(suffix);
    if (!request.directory.empty()) dialog->setDirectory(FromPath(request.directory));
    // A pattern ("*.qvb") stands in the name box, as the platform's dialog
    // shows it; accepting it there filters the list by it.
    const QString initial = FromUtf8(request.initialFileName);
    if (!initial.isEmpty()) dialog->selectFile(initial);
    return dialog;
}

}  // namespace tovrin::dialog
