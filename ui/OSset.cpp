#include "ui/OSset.h"

#include <QAbstractButton>
#include <algorithm>
#include <vector>

#include "ui/PixelRects.h"

namespace tovrin::ui {

namespace {

namespace pins = image::pin_test;

// Room between a pin's check box and the chip body.
constexpr int kPinGap = 2;

}  // namespace

OSset::OSset(OptionBytesChannel channel, QWidget* owner)
    : dialog::Dialog(kPinTestTemplate, owner), channel_(std::move(channel)) {
    connect(Button(pins::kEnableCheckboxId), &QAbstractButton::clicked, this, &OSset::OnEnableClicked);
    for (std::size_t i = 0; i < image::kPinCountChoices.size(); ++i)
        connect(Button(image::kPinCountChoices[i].radioId), &QAbstractButton::clicked, this,
                [this, i] { OnPinCountClicked(i); });
}

void OSset::OnInitDialog() {
    const dialog::ControlTemplate frame{dialog::kNoControlId, dialog::ControlKind::Static, "", 0, 0, 0, 0,
                                        dialog::flag::kFrame};
    body_ = AddControl(frame, QRect());
    notch_ = AddControl(frame, QRect());
    body_->setObjectName(QStringLiteral("chipBody"));
    notch_->setObjectName(QStringLiteral("pinOneNotch"));
    PlacePinBoxes();

    // A buffer too short to hold the settings opens as the test switched off.
    const std::vector<uint8_t> buffer =
        channel_.currentBuffer ? channel_.currentBuffer() : std::vector<uint8_t>{};
    if (auto opened = image::DecodePinTest(buffer)) state_ = *opened;
    state_.autoSelect = false;
    WriteControls();
    LayOut();
}

// The body is drawn in pixels, a row a pin pair from a fixed bottom edge; the
// pins line up with its rows whatever the font makes of dialog units.
void OSset::PlacePinBoxes() {
    image::PinTestState whole;  // "其它": every row
    const catalogue::PixelRect body = image::LayOutPinTest(whole).chipBody;
    const int pitch = (body.bottom - body.top) / pins::kSocketRows;
    // One width a column, so that the boxes line up whatever the number's digits.
    int leftWidth = 0;
    int rightWidth = 0;
    for (const image::SocketRow& ids : image::kPinCheckboxRows) {
        leftWidth = std::max(leftWidth, Button(ids.leftId)->sizeHint().width());
        rightWidth = std::max(rightWidth, Button(ids.rightId)->sizeHint().width());
    }
    for (int row = 1; row <= pins::kSocketRows; ++row) {
        const image::SocketRow& ids = image::kPinCheckboxRows[static_cast<std::size_t>(row - 1)];
        const int top = body.top + pitch * (row - 1);
        QAbstractButton* right = Button(ids.rightId);
        // The right column mirrors the left: number next to the body, box outside.
        right->setLayoutDirection(Qt::RightToLeft);
        Button(ids.leftId)->setGeometry(body.left - kPinGap - leftWidth, top, leftWidth, pitch);
        right->setGeometry(body.right + kPinGap, top, rightWidth, pitch);
    }
}

void OSset::ReadControls() {
    state_.enabled = IsChecked(pins::kEnableCheckboxId);
    for (std::size_t i = 0; i < image::kPinCountChoices.size(); ++i)
        if (IsChecked(image::kPinCountChoices[i].radioId)) state_.pinCount = i;
    for (int pin = 1; pin <= pins::kSocketPins; ++pin)
        state_.pins[static_cast<std::size_t>(pin - 1)] = IsChecked(image::PinCheckboxId(pin));
}

void OSset::WriteControls() {
    SetChecked(pins::kEnableCheckboxId, state_.enabled);
    for (std::size_t i = 0; i < image::kPinCountChoices.size(); ++i)
        SetChecked(image::kPinCountChoices[i].radioId, i == state_.pinCount);
    for (int pin = 1; pin <= pins::kSocketPins; ++pin)
        SetChecked(image::PinCheckboxId(pin), state_.pins[static_cast<std::size_t>(pin - 1)]);
}

void OSset::LayOut() {
    const image::PinTestLayout layout = image::LayOutPinTest(state_);
    for (const image::PinCountChoice& choice : image::kPinCountChoices)
        EnableControl(choice.radioId, layout.radiosEnabled);
    for (int pin = 1; pin <= pins::kSocketPins; ++pin)
        EnableControl(image::PinCheckboxId(pin), layout.pinEnabled[static_cast<std::size_t>(pin - 1)]);
    body_->setGeometry(ToQRect(layout.chipBody));
    notch_->setGeometry(ToQRect(layout.notch));
    WriteControls();
    update();
}

void OSset::OnEnableClicked() {
    ReadControls();
    image::SetPinTestEnabled(state_, state_.enabled);
    LayOut();
}

void OSset::OnPinCountClicked(std::size_t choice) {
    ReadControls();
    image::ChoosePinCount(state_, choice);
    LayOut();
}

void OSset::accept() {
    ReadControls();
    std::vector<uint8_t> buffer = channel_.currentBuffer ? channel_.currentBuffer() : std::vector<uint8_t>{};
    // Refused (a download is under way), the window stays open with its
    // settings, to be confirmed again once the download is over.
    if (image::ComposePinTest(state_, buffer) && channel_.send &&
        channel_.send(buffer) == kOptionBytesRefused)
        return;
    dialog::Dialog::accept();
}

}  // namespace tovrin::ui
