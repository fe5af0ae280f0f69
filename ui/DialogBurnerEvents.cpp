#include "ui/DialogBurnerEvents.h"

#include <algorithm>
#include <climits>

#include "ui/CProgress.h"
#include "ui/CVerantDlg.h"

namespace tovrin::ui {

namespace {

int ClampToInt(std::size_t value) {
    return static_cast<int>(std::min<std::size_t>(value, INT_MAX));
}

}  // namespace

// The progress window counts the image packets; it is hidden before the
// last one goes out.
void DialogLinkEvents::Progress(std::size_t done, std::size_t total) {
    CProgress* progress = dialog_.Progress();
    if (!progress) return;
    if (done == 0) {
        progress->show();
        progress->SetTotal(ClampToInt(total));
    }
    progress->ShowPosition(ClampToInt(done));
    if (done + 1 == total) progress->hide();
}

void DialogLinkEvents::Report(std::string_view text) {
    dialog_.ReportStatus(text);
}

void DialogLinkEvents::DownloadEnded(const burner::DownloadOutcome& outcome) {
    dialog_.DownloadEnded(outcome);
}

}  // namespace tovrin::ui
