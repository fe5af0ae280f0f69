/*
 * Carries the burner's event calls onto the main window. Reports go to its StatusLog,
 * firmware-version names into the firmware-version combo, progress calls to the CProgress window,
 * and notices and yes/no questions to the window's PromptService. Requests to enable a single
 * button or settings control recompute every control from the Workbench instead. Of all timer ids,
 * only the probe timer is started or stopped.
 */
#include "ui/DialogBurnerEvents.h"

#include "burner/BurnerCommands.h"
#include "image/ControlIds.h"
#include "image/Workbench.h"
#include "platform/dialog/TextConversion.h"
#include "platform/text/GbkText.h"
#include "ui/CProgress.h"
#include "ui/CVerantDlg.h"

namespace tovrin::ui {

void DialogBurnerEvents::ReportStatus(std::string_view text) {
    dialog_.ReportStatus(text);
}

void DialogBurnerEvents::AddFirmwareVersion(std::string_view text) {
    // The burner sends version names GBK-encoded; they are turned into UTF-8 before they become a
    // Qt string.
    dialog_.ComboAdd(control::kFirmwareVersionList, dialog::FromUtf8(text::GbkToUtf8(text)));
}

void DialogBurnerEvents::SelectFirmwareVersion(int index) {
    dialog_.SetComboSelection(control::kFirmwareVersionList, index);
}

void DialogBurnerEvents::ClearFirmwareVersions() {
    dialog_.ComboReset(control::kFirmwareVersionList);
}

void DialogBurnerEvents::SetConnectionText(std::string_view text) {
    dialog_.SetControlText(control::kConnectionText, dialog::FromUtf8(text));
}

void DialogBurnerEvents::ShowProgress() {
    // Progress() may be null, and then each progress call here does nothing.
    if (CProgress* progress = dialog_.Progress()) progress->show();
}

void DialogBurnerEvents::HideProgress() {
    if (CProgress* progress = dialog_.Progress()) progress->hide();
}

void DialogBurnerEvents::SetProgressTotal(int total) {
    if (CProgress* progress = dialog_.Progress()) progress->SetTotal(total);
}

void DialogBurnerEvents::SetProgressPosition(int position) {
    if (CProgress* progress = dialog_.Progress()) progress->ShowPosition(position);
}

void DialogBurnerEvents::ShowMessage(std::string_view text) {
    dialog_.Prompts().Notify(text);
}

bool DialogBurnerEvents::AskYesNo(image::Question kind, std::string_view question) {
    // The question's kind is passed to Ask as its integer value, so that prompts can be told apart
    // by kind.
    return dialog_.Prompts().Ask(static_cast<int>(kind), question);
}

// The id and flag are not used: ApplyControlStates sets every control from the Workbench's
// computed states, which already cover this button.
void DialogBurnerEvents::EnableButton(int, bool) {
    dialog_.ApplyControlStates();
}

void DialogBurnerEvents::SetSettingsControls(std::span<const burner::ControlEnabling>) {
    dialog_.ApplyControlStates();
}

void DialogBurnerEvents::StopTimer(int timerId) {
    // Any other timer id is ignored, here and in StartTimer.
    if (timerId == control::kProbeTimerId) dialog_.ProbeTimer().stop();
}

void DialogBurnerEvents::StartTimer(int timerId, int periodMs) {
    if (timerId == control::kProbeTimerId) dialog_.ProbeTimer().start(periodMs);
}

}  // namespace tovrin::ui
