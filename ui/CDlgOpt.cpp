/*
 * Builds the configuration-word dialog at open time, from the chip's definition and the current
 * option bytes. OnInitDialog computes a layout, asks PlaceOptionDialog for a size and position on
 * the dialog's screen, and then builds the rows either straight on the dialog or on a page inside
 * a scroll area. The buttons are placed below the rows in either case. OnApply reads each row's
 * list selection in row order and applies the selections to a copy of the current bytes. It then
 * hands the bytes to the channel and closes accepted only when they are not refused.
 */
#include "ui/CDlgOpt.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <vector>

#include "platform/dialog/TextConversion.h"
#include "ui/PixelRects.h"

namespace tovrin::ui {

namespace {

namespace opt = catalogue::option_dialog;
using dialog::ControlKind;
using dialog::ControlTemplate;

// What stays below the scrolling rows: the gap above the buttons, the buttons
// and a margin, as the unscrolled window has them.
constexpr int kButtonGap = 10;
// When the rows scroll, the scroll area gets the placed height minus this strip. For a placed
// height of 600, the rows get 550 and the buttons' top is 555.
constexpr int kButtonStrip = 50;

}  // namespace

CDlgOpt::CDlgOpt(const catalogue::DeviceCatalogue& catalogue, std::string chipName,
                 OptionBytesChannel channel, dialog::PromptService& prompts, QWidget* parent)
    : dialog::Dialog(kOptionDialogTemplate, parent),
      catalogue_(catalogue),
      chipName_(std::move(chipName)),
      channel_(std::move(channel)),
      prompts_(prompts) {}

void CDlgOpt::OnInitDialog() {
    const catalogue::ChipDefinition definition = catalogue_.DefinitionOrEmpty(chipName_);
    // The layout is kept in a member because OnApply later needs the same rows, list ids and
    // selections to read the choices back.
    layout_ = catalogue::BuildOptionDialog(definition, chipName_, channel_.currentBuffer());
    setWindowTitle(dialog::FromUtf8(layout_.caption));

    // A dialog that is not yet shown may have no screen, so the primary screen is used instead. If
    // there is no screen at all, the empty rects pass zero sizes to the placement.
    const QScreen* shown = screen() ? screen() : QGuiApplication::primaryScreen();
    const QRect whole = shown ? shown->geometry() : QRect();
    const QRect available = shown ? shown->availableGeometry() : QRect();
    const catalogue::OptionDialogPlacement placement =
        catalogue::PlaceOptionDialog(layout_, whole.width(), whole.height(), available.height());
    setFixedSize(placement.width, placement.height);
    // The placement's x and y are relative to the screen, so adding the screen's origin puts the
    // dialog on that screen in desktop coordinates.
    move(whole.x() + placement.x, whole.y() + placement.y);

    if (!placement.rowsScroll) {
        BuildRows(this);
        PlaceButtons(layout_.okButton.top);
        return;
    }
    scrollArea_ = new QScrollArea(this);
    scrollArea_->setObjectName(QStringLiteral("rows"));
    scrollArea_->setFrameShape(QFrame::NoFrame);
    scrollArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With the bar always on, its width can be taken from the page's width up front, and the rows
    // are never covered by it.
    scrollArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    const int visible = placement.height - kButtonStrip;
    scrollArea_->setGeometry(0, 0, placement.width, visible);
    auto* page = new QWidget;
    // The page is as tall as the frame plus one gap, so the last row keeps a margin above the
    // scroll area's bottom edge.
    page->resize(placement.width - scrollArea_->verticalScrollBar()->sizeHint().width(),
                 layout_.frame.bottom + kButtonGap);
    BuildRows(page);
    scrollArea_->setWidget(page);
    // Half a gap below the scroll area puts the buttons in the strip reserved beneath it.
    PlaceButtons(visible + kButtonGap / 2);
}

void CDlgOpt::BuildRows(QWidget* page) {
    // The frame static's template rect is all zeros; its real geometry comes from the layout's
    // frame rect, passed separately.
    AddControl({dialog::kNoControlId, ControlKind::Static, "", 0, 0, 0, 0, dialog::flag::kFrame},
               ToQRect(layout_.frame), page);
    for (const catalogue::OptionRow& row : layout_.rows) {
        QWidget* label =
            AddControl({row.labelId, ControlKind::Static, row.label}, ToQRect(row.labelRect), page);
        // A long name is cut at the list, as the classic control clips it,
        // instead of wrapping into the rows below.
        if (auto* text = qobject_cast<QLabel*>(label)) text->setWordWrap(false);
        AddControl({row.listId, ControlKind::ComboBox, "", 0, 0, 0, 0,
                    dialog::flag::kDropDownList | dialog::flag::kVerticalScroll},
                   ToQRect(row.listRect), page);
        // The choices and choiceValues lists are read in parallel by index. Each entry's data is
        // its value, and OnApply relies on that.
        for (std::size_t i = 0; i < row.choices.size(); ++i) {
            const int entry = ComboAdd(row.listId, dialog::FromUtf8(row.choices[i]));
            SetComboEntryData(row.listId, entry, row.choiceValues[i]);
        }
        SetComboSelection(row.listId, row.selection);
    }
}

void CDlgOpt::PlaceButtons(int top) {
    // Every button takes the OK button's height and the given top, with only its left edge and
    // width taken from its own rect.
    const int height = layout_.okButton.bottom - layout_.okButton.top;
    const auto place = [&](int id, std::string_view text, const catalogue::PixelRect& rect) {
        auto* button = qobject_cast<QPushButton*>(AddControl(
            {id, ControlKind::PushButton, text}, QRect(rect.left, top, rect.right - rect.left, height)));
        return button;
    };
    QPushButton* ok = place(opt::kOkId, opt::kOkText, layout_.okButton);
    QPushButton* cancel = place(opt::kCancelId, opt::kCancelText, layout_.cancelButton);
    // OK runs OnApply, which closes the dialog only once the composed bytes have been applied and
    // not refused.
    connect(ok, &QPushButton::clicked, this, &CDlgOpt::OnApply);
    connect(cancel, &QPushButton::clicked, this, &CDlgOpt::reject);
}

void CDlgOpt::OnApply() {
    const catalogue::ChipDefinition definition = catalogue_.DefinitionOrEmpty(chipName_);
    std::vector<int> selections;
    selections.reserve(layout_.rows.size());
    // The selections go in the same order as layout_.rows, which is the order
    // ApplyOptionSelections receives them in.
    for (const catalogue::OptionRow& row : layout_.rows) selections.push_back(ComboSelection(row.listId));
    // The bytes are composed on a copy, so the channel's current buffer stays as it was when
    // applying fails.
    std::vector<uint8_t> buffer = channel_.currentBuffer();
    // When the selections cannot be applied, the user is told and the dialog stays open.
    if (!catalogue::ApplyOptionSelections(definition, selections, buffer)) {
        prompts_.Notify(opt::kNoOptionWordsMessage);
        return;
    }
    // A refused send keeps the dialog open for another try. With no send function set, the dialog
    // closes accepted without sending.
    if (channel_.send && channel_.send(buffer) == kOptionBytesRefused) return;
    done(QDialog::Accepted);
}

}  // namespace tovrin::ui
