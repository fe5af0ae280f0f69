#pragma once

#include <QDialog>
#include <optional>
#include <string_view>

#include "platform/text/UserText.h"
#include "production/job/JobSettings.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;

namespace tovrin::ui {

inline constexpr std::string_view kSaveAsJobText = TOVRIN_TEXT("Tovrin", "另存为生产任务...");

// The fields an engineer adds when saving the window's settings as a job:
// quantity, work order, lot, valid until and note. A validity that does not
// parse is named in the dialog, which stays open.
class SaveJobDialog : public QDialog {
    Q_OBJECT
public:
    explicit SaveJobDialog(QWidget* parent = nullptr);

    // The terms as entered; the name, series and time are the caller's.
    const production::job::JobTerms& Terms() const { return terms_; }

    QSpinBox* Quantity() const { return quantity_; }
    QLineEdit* WorkOrder() const { return workOrder_; }
    QLineEdit* Lot() const { return lot_; }
    QLineEdit* ValidUntil() const { return validUntil_; }
    QPlainTextEdit* Note() const { return note_; }
    QLabel* Problem() const { return problem_; }

public slots:
    void accept() override;

private:
    QSpinBox* quantity_;
    QLineEdit* workOrder_;
    QLineEdit* lot_;
    QLineEdit* validUntil_;
    QPlainTextEdit* note_;
    QLabel* problem_;
    production::job::JobTerms terms_;
};

}  // namespace tovrin::ui
