/*
 * Collects a job's quantity, work order, lot, validity and note in a modal form, and on OK copies
 * the widgets into the JobTerms that the caller reads through Terms(). The spin box range and line
 * lengths bound most fields, so accept checks only the validity text. A validity that fails to
 * parse shows its message in the hidden problem label and keeps the dialog open.
 */
#include "ui/SaveJobDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QVBoxLayout>

#include "platform/dialog/TextConversion.h"

namespace tovrin::ui {
namespace {

constexpr std::string_view kTitle = TOVRIN_TEXT("Tovrin", "另存为生产任务");
constexpr std::string_view kQuantityField = TOVRIN_TEXT("Tovrin", "数量");
constexpr std::string_view kWorkOrderField = TOVRIN_TEXT("Tovrin", "工单号");
constexpr std::string_view kLotField = TOVRIN_TEXT("Tovrin", "批次");
constexpr std::string_view kValidUntilField = TOVRIN_TEXT("Tovrin", "有效期至");
constexpr std::string_view kValidUntilHint =
    TOVRIN_TEXT("Tovrin", "2026-12-31 或 2026-12-31T08:00:00Z，留空则不限");
constexpr std::string_view kNoteField = TOVRIN_TEXT("Tovrin", "备注");
constexpr std::string_view kValidUntilProblem = TOVRIN_TEXT("Tovrin", "有效期至: ");

// Each label passes through text::UserText before dialog::FromUtf8 turns it into a QString.
QString Shown(std::string_view text) {
    return dialog::FromUtf8(text::UserText(text));
}

}  // namespace

SaveJobDialog::SaveJobDialog(QWidget* parent)
    : QDialog(parent),
      quantity_(new QSpinBox(this)),
      workOrder_(new QLineEdit(this)),
      lot_(new QLineEdit(this)),
      validUntil_(new QLineEdit(this)),
      note_(new QPlainTextEdit(this)),
      problem_(new QLabel(this)) {
    setWindowTitle(Shown(kTitle));
    // The range starts at 1, so a job can never be saved with quantity zero; the cap is cast
    // because QSpinBox takes int.
    quantity_->setRange(1, static_cast<int>(production::job::kMaxJobQuantity));
    quantity_->setValue(1);
    // Only work order and lot get a length cap; the note field is left unbounded here.
    for (QLineEdit* line : {workOrder_, lot_})
        line->setMaxLength(static_cast<int>(production::job::kMaxJobTextLength));
    validUntil_->setPlaceholderText(Shown(kValidUntilHint));
    problem_->setWordWrap(true);
    // Stays hidden until accept finds a validity it cannot parse.
    problem_->hide();
    auto* form = new QFormLayout;
    form->addRow(Shown(kQuantityField), quantity_);
    form->addRow(Shown(kWorkOrderField), workOrder_);
    form->addRow(Shown(kLotField), lot_);
    form->addRow(Shown(kValidUntilField), validUntil_);
    form->addRow(Shown(kNoteField), note_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &SaveJobDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &SaveJobDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(problem_);
    layout->addWidget(buttons);
}

void SaveJobDialog::accept() {
    terms_.quantity = static_cast<uint64_t>(quantity_->value());
    terms_.workOrder = dialog::ToUtf8(workOrder_->text());
    terms_.lot = dialog::ToUtf8(lot_->text());
    terms_.note = dialog::ToUtf8(note_->toPlainText());
    // Cleared first so a time from an earlier accept does not survive when the field is now blank.
    terms_.validUntil.reset();
    // Trimming makes a whitespace-only entry count as empty, meaning no end time.
    if (const QString until = validUntil_->text().trimmed(); !until.isEmpty()) {
        auto parsed = production::job::ParseJobEndTime(dialog::ToUtf8(until));
        if (!parsed) {
            problem_->setText(Shown(kValidUntilProblem) + dialog::FromUtf8(parsed.error().message));
            problem_->show();
            // Returning before QDialog::accept keeps the dialog open, though the other terms are
            // already overwritten.
            return;
        }
        terms_.validUntil = *parsed;
    }
    QDialog::accept();
}

}  // namespace tovrin::ui
