/*
 * Defines the open/short pin-test window: a template with 40 pin check boxes in two columns, an
 * enable box, eleven pin-count radios and OK/Cancel, and the OSset class built from it. On
 * opening, OSset decodes its state from the channel's current buffer and places the pin boxes
 * beside a chip body drawn in pixels. A click on the enable box or a radio reads every control
 * into state_, lets the image functions adjust it, and lays the window out again. OK writes the
 * state into a fresh copy of the buffer and sends it.
 */
#pragma once

#include "image/PinTest.h"
#include "platform/dialog/Dialog.h"
#include "platform/text/UserText.h"
#include "ui/OptionBytesChannel.h"

namespace tovrin::ui {

namespace pin_test_template {
using dialog::ControlKind;
namespace flag = dialog::flag;
// clang-format off
inline constexpr dialog::ControlTemplate kControls[] = {
    // The 40-pin outline, row by row: pin k on the left, pin 41 - k on the
    // right. The window lines them up with the drawn chip body when it opens.
    {1081, ControlKind::CheckBox, " 1", 22, 21, 24, 8, flag::kDisabled},
    {1101, ControlKind::CheckBox, "40 ", 104, 21, 24, 8, flag::kDisabled},
    {1099, ControlKind::CheckBox, " 2", 22, 28, 24, 8, flag::kDisabled},
    {1083, ControlKind::CheckBox, "39 ", 104, 28, 24, 8, flag::kDisabled},
    {1080, ControlKind::CheckBox, " 3", 22, 36, 24, 8, flag::kDisabled},
    {1100, ControlKind::CheckBox, "38 ", 104, 36, 24, 8, flag::kDisabled},
    {1098, ControlKind::CheckBox, " 4", 22, 43, 24, 8, flag::kDisabled},
    {1082, ControlKind::CheckBox, "37 ", 104, 43, 24, 8, flag::kDisabled},
    {1060, ControlKind::CheckBox, " 5", 22, 51, 24, 8, flag::kDisabled},
    {1097, ControlKind::CheckBox, "36 ", 104, 51, 24, 8, flag::kDisabled},
    {1061, ControlKind::CheckBox, " 6", 22, 58, 24, 8, flag::kDisabled},
    {1079, ControlKind::CheckBox, "35 ", 104, 58, 24, 8, flag::kDisabled},
    {1066, ControlKind::CheckBox, " 7", 22, 66, 24, 8, flag::kDisabled},
    {1096, ControlKind::CheckBox, "34 ", 104, 66, 24, 8, flag::kDisabled},
    {1084, ControlKind::CheckBox, " 8", 22, 73, 24, 8, flag::kDisabled},
    {1078, ControlKind::CheckBox, "33 ", 104, 73, 24, 8, flag::kDisabled},
    {1067, ControlKind::CheckBox, " 9", 22, 81, 24, 8, flag::kDisabled},
    {1095, ControlKind::CheckBox, "32 ", 104, 81, 24, 8, flag::kDisabled},
    {1085, ControlKind::CheckBox, " 10", 22, 88, 24, 8, flag::kDisabled},
    {1077, ControlKind::CheckBox, "31 ", 104, 88, 24, 8, flag::kDisabled},
    {1068, ControlKind::CheckBox, " 11", 22, 96, 24, 8, flag::kDisabled},
    {1094, ControlKind::CheckBox, "30 ", 104, 96, 24, 8, flag::kDisabled},
    {1086, ControlKind::CheckBox, " 12", 22, 103, 24, 8, flag::kDisabled},
    {1076, ControlKind::CheckBox, "29 ", 104, 103, 24, 8, flag::kDisabled},
    {1069, ControlKind::CheckBox, " 13", 22, 111, 24, 8, flag::kDisabled},
    {1093, ControlKind::CheckBox, "28 ", 104, 111, 24, 8, flag::kDisabled},
    {1087, ControlKind::CheckBox, " 14", 22, 118, 24, 8, flag::kDisabled},
    {1075, ControlKind::CheckBox, "27 ", 104, 118, 24, 8, flag::kDisabled},
    {1062, ControlKind::CheckBox, " 15", 22, 126, 24, 8, flag::kDisabled},
    {1092, ControlKind::CheckBox, "26 ", 104, 126, 24, 8, flag::kDisabled},
    {1063, ControlKind::CheckBox, " 16", 22, 133, 24, 8, flag::kDisabled},
    {1074, ControlKind::CheckBox, "25 ", 104, 133, 24, 8, flag::kDisabled},
    {1070, ControlKind::CheckBox, " 17", 22, 141, 24, 8, flag::kDisabled},
    {1091, ControlKind::CheckBox, "24 ", 104, 141, 24, 8, flag::kDisabled},
    {1088, ControlKind::CheckBox, " 18", 22, 148, 24, 8, flag::kDisabled},
    {1073, ControlKind::CheckBox, "23 ", 104, 148, 24, 8, flag::kDisabled},
    {1071, ControlKind::CheckBox, " 19", 22, 156, 24, 8, flag::kDisabled},
    {1090, ControlKind::CheckBox, "22 ", 104, 156, 24, 8, flag::kDisabled},
    {1089, ControlKind::CheckBox, " 20", 22, 163, 24, 8, flag::kDisabled},
    {1072, ControlKind::CheckBox, "21 ", 104, 163, 24, 8, flag::kDisabled},
    {dialog::kNoControlId, ControlKind::Static,   TOVRIN_TEXT("Tovrin", "设置步骤："),        137,   8, 110,  9},
    {dialog::kNoControlId, ControlKind::Static,   TOVRIN_TEXT("Tovrin", "1.勾选使能OS测试"),   137,  20, 110,  9},
    {dialog::kNoControlId, ControlKind::Static,   TOVRIN_TEXT("Tovrin", "2.选择芯片管脚数"),   137,  32, 110,  9},
    {image::pin_test::kEnableCheckboxId, ControlKind::CheckBox, TOVRIN_TEXT("Tovrin", "使能OS测试"), 137, 48, 80, 10},
    {dialog::kNoControlId, ControlKind::GroupBox, TOVRIN_TEXT("Tovrin", "芯片管脚数选择"),     137,  62, 110, 88},
    {1103, ControlKind::RadioButton, "8",    147,  76, 40, 10, flag::kGroupStart},
    {1104, ControlKind::RadioButton, "10",   195,  76, 40, 10},
    {1105, ControlKind::RadioButton, "14",   147,  88, 40, 10},
    {1106, ControlKind::RadioButton, "16",   195,  88, 40, 10},
    {1107, ControlKind::RadioButton, "18",   147, 100, 40, 10},
    {1108, ControlKind::RadioButton, "20",   195, 100, 40, 10},
    {1109, ControlKind::RadioButton, "24",   147, 112, 40, 10},
    {1110, ControlKind::RadioButton, "28",   195, 112, 40, 10},
    {1111, ControlKind::RadioButton, "32",   147, 124, 40, 10},
    {1112, ControlKind::RadioButton, "40",   195, 124, 40, 10},
    {1113, ControlKind::RadioButton, TOVRIN_TEXT("Tovrin", "其它"), 147, 136, 40, 10},
    {dialog::kNoControlId, ControlKind::Static, TOVRIN_TEXT("Tovrin", "注： 固件3.0以前版本不支持      OS测试，请屏蔽OS测试"),
                                                                      137, 154, 110, 20},
    {dialog::kOkId,     ControlKind::PushButton, TOVRIN_TEXT("Tovrin", "确定"), 137, 178, 50, 14, flag::kDefaultButton},
    {dialog::kCancelId, ControlKind::PushButton, TOVRIN_TEXT("Tovrin", "取消"), 197, 178, 50, 14},
};
// clang-format on
}  // namespace pin_test_template

// Has no sizing flag, so the pixel layout that OSset computes for the pin boxes and the body stays
// valid.
inline constexpr dialog::DialogTemplate kPinTestTemplate{135,
                                                         TOVRIN_TEXT("Tovrin", "需要做OS的管脚设置"),
                                                         0,
                                                         0,
                                                         254,
                                                         198,
                                                         {"宋体", 10},
                                                         dialog::dialog_flag::kCentered,
                                                         pin_test_template::kControls};

// The open/short pin-test settings: a modeless window that shows bytes 16..21
// of the option bytes as it found them when it opened, and on OK writes them
// back and hands them to the main window. OK and Cancel only hide it.
class OSset : public dialog::Dialog {
    Q_OBJECT
public:
    // Each radio's handler captures its index in kPinCountChoices, so the order of that table, not
    // the control ids, decides which choice a radio makes. The channel's functions may be empty,
    // and every use checks them first.
    explicit OSset(OptionBytesChannel channel, QWidget* owner = nullptr);

    // The pin boxes themselves are not connected, so ticking them changes state_ only at the next
    // click on the enable box or a radio, or on OK.
    const image::PinTestState& State() const { return state_; }
    // Created in OnInitDialog, null before it. Its object name is chipBody, and the notch's is
    // pinOneNotch.
    QWidget* ChipBodyFrame() const { return body_; }
    QWidget* NotchFrame() const { return notch_; }

public slots:
    // If ComposePinTest fails or no send function is set, the window closes without sending. It
    // stays open only when send returns kOptionBytesRefused.
    void accept() override;

protected:
    // The frames must exist before PlacePinBoxes and LayOut move them. autoSelect is cleared at
    // every opening, whatever the buffer held.
    void OnInitDialog() override;

private:
    // pitch is the body's height divided by kSocketRows, rounded down; for example, a 100 px body
    // with 20 rows gives a 5 px row. Each column takes its widest box's size hint, and both
    // columns keep kPinGap from the body.
    void PlacePinBoxes();
    void OnEnableClicked();
    void OnPinCountClicked(std::size_t choice);
    // If no radio is checked, pinCount keeps its earlier value. Pin n is stored at index n - 1.
    void ReadControls();
    // Only the radio whose index equals pinCount is checked; a pinCount outside the table leaves
    // every radio unchecked.
    void WriteControls();
    // Rewrites the controls after the layout, so that they show what the image functions left in
    // state_, then repaints.
    void LayOut();

    // Supplies the buffer at opening and on OK, and takes the composed buffer back.
    OptionBytesChannel channel_;
    image::PinTestState state_;
    QWidget* body_ = nullptr;
    QWidget* notch_ = nullptr;
};

}  // namespace tovrin::ui
