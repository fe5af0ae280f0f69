/*
 * Keeps the progress window's bar and caption in step. SetTotal stores the total and resets the
 * bar; after it, each ShowPosition moves the bar and sets the caption from both the position and
 * the stored total.
 */
#include "ui/CProgress.h"

#include <cstdint>

#include "burner/ProgressCaption.h"
#include "platform/dialog/TextConversion.h"

namespace tovrin::ui {

CProgress::CProgress(QWidget* owner) : dialog::Dialog(kProgressTemplate, owner) {}

void CProgress::OnInitDialog() {
    setWindowTitle(QStringLiteral("Progress"));
}

void CProgress::SetTotal(int total) {
    total_ = total;
    // The bar's range takes a 16-bit maximum.
    SetProgressRange(progress_template::kProgressBar, 1, static_cast<uint16_t>(total));
    SetProgressPosition(progress_template::kProgressBar, 0);
}

void CProgress::ShowPosition(int position) {
    setWindowTitle(dialog::FromUtf8(burner::ProgressCaption(position, total_)));
    SetProgressPosition(progress_template::kProgressBar, position);
}

}  // namespace tovrin::ui
