#pragma once

#include "burner/LinkEvents.h"

namespace tovrin::ui {

class CVerantDlg;

// The burner link as it shows itself in the main window.
class DialogLinkEvents final : public burner::LinkEvents {
public:
    explicit DialogLinkEvents(CVerantDlg& dialog) : dialog_(dialog) {}

    void Progress(std::size_t done, std::size_t total) override;
    void Report(std::string_view text) override;
    void DownloadEnded(const burner::DownloadOutcome& outcome) override;

private:
    CVerantDlg& dialog_;
};

}  // namespace tovrin::ui
