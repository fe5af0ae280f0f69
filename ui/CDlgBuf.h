/*
 * Declares the data-buffer dialog as a compile-time template and a Dialog subclass that fills it
 * from the workbench. The template places its controls by id. OnInitDialog writes the image dump,
 * the option dump and both checksums into the controls with those ids. The cancel id is shared
 * with the save-as button, so every cancel path reaches the overridden reject, which opens a save
 * prompt instead of closing. The dialog only holds references to the workbench and the prompt
 * service, so both must outlive it.
 */
#pragma once

#include <string_view>

#include "image/Workbench.h"
#include "platform/dialog/Dialog.h"
#include "platform/dialog/PromptService.h"
#include "platform/text/UserText.h"

namespace tovrin::ui {

namespace buffer_template {
inline constexpr int kImageDump = 1034;
inline constexpr int kOptionDump = 1035;
inline constexpr int kRomChecksum = 1036;
inline constexpr int kQvbChecksum = 1037;
// Because the save-as button uses the framework's cancel id, Escape and the close box send the
// same command as the button. Every one of them reaches reject, which saves as and leaves the
// dialog open.
inline constexpr int kSaveAs = dialog::kCancelId;

using dialog::ControlKind;
namespace flag = dialog::flag;
// Both dump edits share these flags: read-only, multi-line and vertically scrolling, so the whole
// image can be read but not edited.
inline constexpr dialog::ControlFlags kDump =
    flag::kMultiLine | flag::kReadOnly | flag::kVerticalScroll | flag::kAutoScroll;
// clang-format off
inline constexpr dialog::ControlTemplate kControls[] = {
    {kImageDump,           ControlKind::Edit,       "",               7,   7, 232, 168, kDump},
    {kOptionDump,          ControlKind::Edit,       "",             246,   7,  64, 168, kDump},
    {dialog::kOkId,        ControlKind::PushButton, TOVRIN_TEXT("Tovrin", "确定"),         194, 183,  54,  16, flag::kDefaultButton},
    {kSaveAs,              ControlKind::PushButton, TOVRIN_TEXT("Tovrin", "另存为..."),    256, 183,  54,  16},
    {dialog::kNoControlId, ControlKind::Static,     "CheckSum(ROM):", 7, 187,  60,   9},
    {dialog::kNoControlId, ControlKind::Static,     "CheckSum(QVB):", 97, 187, 60,   9},
    {kRomChecksum,         ControlKind::Static,     "FFFF",          68, 187,  24,   9},
    {kQvbChecksum,         ControlKind::Static,     "FFFF",         158, 187,  24,   9},
};
// clang-format on
}  // namespace buffer_template

// The checksum statics start out as "FFFF" in the control list above and keep that text until
// OnInitDialog writes the workbench's values over it.
inline constexpr dialog::DialogTemplate kDataBufferTemplate{132,
                                                            TOVRIN_TEXT("Tovrin", "数据缓冲区"),
                                                            0,
                                                            0,
                                                            317,
                                                            207,
                                                            {"宋体", 10},
                                                            dialog::dialog_flag::kCentered,
                                                            buffer_template::kControls};

// Pairs of description and pattern, separated by bars and ended by an empty pair: one entry for
// project files and one for all files.
inline constexpr std::string_view kProjectFileFilter = "QVB Files (*.qvb)|*.qvb|All Files (*.*)|*.*||";
// OnSaveAs uses this one pattern as both the default extension and the initial file name of the
// save request.
inline constexpr std::string_view kProjectFilePattern = "*.qvb";

// The data-buffer view: the whole image and the option bytes as words, both
// checksums, and saving the image under a chosen name. Its cancel command
// (the button "另存为...", Escape and the close box) saves as and stays
// open; only "确定" closes it.
class CDlgBuf : public dialog::Dialog {
    Q_OBJECT
public:
    CDlgBuf(const image::Workbench& workbench, dialog::PromptService& prompts, QWidget* parent = nullptr);

public slots:
    void reject() override;

protected:
    void OnInitDialog() override;

private:
    void OnSaveAs();

    // Only references are held, not owned. The workbench is reached only through const calls,
    // SaveImageAs included.
    const image::Workbench& workbench_;
    dialog::PromptService& prompts_;
};

}  // namespace tovrin::ui
