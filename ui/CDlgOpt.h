#pragma once

#include <string>

#include "catalogue/DeviceCatalogue.h"
#include "catalogue/OptionRows.h"
#include "platform/dialog/Dialog.h"
#include "platform/dialog/PromptService.h"
#include "ui/OptionBytesChannel.h"

class QScrollArea;

namespace tovrin::ui {

// Dialog 133 has no controls of its own: its rows come from the chip's
// definition when it opens, and its size and caption with them.
inline constexpr dialog::DialogTemplate kOptionDialogTemplate{
    133, "Dialog", 0, 0, 172, 62, {"宋体", 10}, dialog::dialog_flag::kNone, {}};

// The configuration-word dialog: one row (label and drop-down list) per
// displayable item of the selected chip, showing the values decoded from the
// option bytes; its "确定" composes the option bytes anew and hands them to
// the main window. Enter (the framework's OK), Escape and the close box end
// it without applying.
class CDlgOpt : public dialog::Dialog {
    Q_OBJECT
public:
    CDlgOpt(const catalogue::DeviceCatalogue& catalogue, std::string chipName, OptionBytesChannel channel,
            dialog::PromptService& prompts, QWidget* parent = nullptr);

    const catalogue::OptionDialogLayout& Layout() const { return layout_; }
    // Set when the window would be taller than the screen's available height.
    QScrollArea* RowScrollArea() const { return scrollArea_; }

protected:
    void OnInitDialog() override;

private:
    void BuildRows(QWidget* page);
    void PlaceButtons(int top);
    void OnApply();

    const catalogue::DeviceCatalogue& catalogue_;
    std::string chipName_;
    OptionBytesChannel channel_;
    dialog::PromptService& prompts_;
    catalogue::OptionDialogLayout layout_;
    QScrollArea* scrollArea_ = nullptr;
};

}  // namespace tovrin::ui
