/*
 * Builds a Qt dialog from a template and gives callers id-based access to its controls. The
 * constructor sizes the client area from the template's dialog units and builds every control
 * through BuildControl. Register then records each control by id, groups radio buttons by the
 * template's group-start flags, and wires the OK and cancel buttons. The first show runs
 * OnInitDialog once and then places the window once. Each accessor looks a control up by id, warns
 * on an unknown id, and acts only on the widget classes it casts to.
 */
#include "platform/dialog/Dialog.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QTabWidget>
#include <QtDebug>
#include <algorithm>
#include <string>

#include "platform/dialog/CHexEdit.h"
#include "platform/dialog/ComboListRules.h"
#include "platform/dialog/DialogBuilder.h"
#include "platform/dialog/Fonts.h"
#include "platform/dialog/TextConversion.h"
#include "platform/text/UserText.h"

namespace tovrin::dialog {
namespace {

// A child template yields a plain widget. Otherwise it yields a titled dialog with a system menu
// and close box unless kNoSystemMenu is set, and min/max boxes only with kMinMaxBoxes.
Qt::WindowFlags WindowFlagsFor(const DialogTemplate& t) {
    if (t.Has(dialog_flag::kChild)) return Qt::Widget;
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (!t.Has(dialog_flag::kNoSystemMenu)) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (t.Has(dialog_flag::kMinMaxBoxes)) flags |= Qt::WindowMinMaxButtonsHint;
    return flags;
}

// Copies the item texts as UTF-8 so the Qt-free list rules can work on them.
std::vector<std::string> EntriesOf(const QComboBox& combo) {
    std::vector<std::string> entries;
    entries.reserve(static_cast<std::size_t>(combo.count()));
    for (int i = 0; i < combo.count(); ++i) entries.push_back(ToUtf8(combo.itemText(i)));
    return entries;
}

// Checking or unchecking one radio button without the group's exclusivity
// getting in the way of an uncheck.
void SetRadioChecked(QButtonGroup* group, QAbstractButton* button, bool checked) {
    // Checking, or any button outside a group, goes straight to the button. An exclusive group
    // will not let its checked button be unchecked, so exclusivity is lifted for the uncheck and
    // restored afterwards.
    if (checked || group == nullptr) {
        button->setChecked(checked);
        return;
    }
    group->setExclusive(false);
    button->setChecked(false);
    group->setExclusive(true);
}

}  // namespace

Dialog::Dialog(const DialogTemplate& dialogTemplate, QWidget* parent)
    : QDialog(parent, WindowFlagsFor(dialogTemplate)), template_(dialogTemplate) {
    // QDialog makes itself a window unless told otherwise afterwards.
    if (template_.Has(dialog_flag::kChild)) setWindowFlags(Qt::Widget);
    // The font must be set before units_ is derived from it, since every pixel rectangle below
    // comes from those units.
    setFont(TemplateFont(template_.font));
    units_ = BaseUnitsOf(font());
    setWindowTitle(FromUtf8(text::UserText(template_.caption)));
    const PixelRect client = ToPixels(units_, template_.x, template_.y, template_.cx, template_.cy);
    // Only a sizing border lets the user resize; otherwise the size is pinned to the template's.
    if (template_.Has(dialog_flag::kSizingBorder)) {
        resize(client.width, client.height);
    } else {
        setFixedSize(client.width, client.height);
    }
    // Controls are registered in template order, which radio grouping in Register relies on.
    for (const ControlTemplate& control : template_.controls) {
        const PixelRect pixels = ToPixels(units_, control.x, control.y, control.cx, control.cy);
        Register(control, BuildControl(control, this, ToQRect(pixels)));
    }
}

Dialog::~Dialog() = default;

void Dialog::Initialize() {
    // The flag is set before OnInitDialog runs, so showing or initialising from within
    // OnInitDialog does not run it a second time.
    if (initialized_) return;
    initialized_ = true;
    OnInitDialog();
}

// Initialisation comes before placement, so centring uses whatever size OnInitDialog left.
void Dialog::setVisible(bool visible) {
    if (visible) {
        Initialize();
        if (!placed_) PlaceWindow();
    }
    QDialog::setVisible(visible);
}

// placed_ is set first, so a dialog that is hidden and shown again stays where it was. kPositioned
// treats the template's x and y as an offset from the owner's top-left, or from the screen origin
// when there is no owner. kCentered centres on the owner's frame, else on the screen's available
// area.
void Dialog::PlaceWindow() {
    placed_ = true;
    if (!isWindow()) return;
    QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    if (template_.Has(dialog_flag::kPositioned)) {
        const QPoint offset(units_.HorizontalPixels(template_.x), units_.VerticalPixels(template_.y));
        move(owner ? owner->mapToGlobal(offset) : offset);
    } else if (template_.Has(dialog_flag::kCentered)) {
        const QRect area = owner
                               ? owner->frameGeometry()
                               : (screen() ? screen()->availableGeometry() : QRect(0, 0, width(), height()));
        // Example: an area centred at (500, 400) and a 200x100 dialog, whose rect centre is (99,
        // 49), give a top-left of (401, 351).
        move(area.center() - rect().center());
    }
}

QWidget* Dialog::AddControl(const ControlTemplate& control, const QRect& pixels) {
    return AddControl(control, pixels, this);
}

// The template's position is ignored, but grouping and registration match the constructor's, so a
// radio button added here joins a still-open group.
QWidget* Dialog::AddControl(const ControlTemplate& control, const QRect& pixels, QWidget* container) {
    QWidget* widget = BuildControl(control, container, pixels);
    Register(control, widget);
    return widget;
}

void Dialog::Register(const ControlTemplate& control, QWidget* widget) {
    // A group-start flag on any control, radio or not, closes the open radio group, so the next
    // radio button opens a new one.
    if (control.Has(flag::kGroupStart)) groupOpen_ = false;
    if (control.kind == ControlKind::RadioButton) {
        // BuildControl turns off each radio button's own exclusivity, so this exclusive
        // QButtonGroup is what unchecks a group's other buttons. Buttons are keyed in it by their
        // template id.
        if (!groupOpen_ || groups_.empty()) {
            RadioGroup group;
            group.buttons = new QButtonGroup(this);
            group.buttons->setExclusive(true);
            groups_.push_back(group);
            groupOpen_ = true;
        }
        RadioGroup& group = groups_.back();
        group.buttons->addButton(static_cast<QAbstractButton*>(widget), control.id);
        group.ids.push_back(control.id);
    }
    // Controls without an id still join radio groups but cannot be looked up. A duplicate id
    // replaces the earlier entry in controls_ and flags_.
    if (control.id == kNoControlId) return;
    controls_.insert(control.id, widget);
    flags_.insert(control.id, control.flags);
    if (control.kind == ControlKind::PushButton) {
        auto* button = static_cast<QPushButton*>(widget);
        // Only push buttons with the OK and cancel ids are wired here; other buttons need their
        // own connections.
        if (control.id == kOkId) connect(button, &QPushButton::clicked, this, &QDialog::accept);
        if (control.id == kCancelId) connect(button, &QPushButton::clicked, this, &QDialog::reject);
    }
}

// Linear search; the first group listing the id wins.
const Dialog::RadioGroup* Dialog::GroupOf(int radioId) const {
    for (const RadioGroup& group : groups_) {
        if (std::find(group.ids.begin(), group.ids.end(), radioId) != group.ids.end()) return &group;
    }
    return nullptr;
}

// Returns null for an unknown id, after a warning naming the calling operation, the dialog id and
// the control id.
QWidget* Dialog::Lookup(int id, const char* operation) const {
    QWidget* widget = controls_.value(id, nullptr);
    if (widget == nullptr) qWarning("%s: dialog %d has no control %d", operation, template_.id, id);
    return widget;
}

QWidget* Dialog::Control(int id) const {
    return Lookup(id, "Control");
}

QAbstractButton* Dialog::Button(int id) const {
    return ControlAs<QAbstractButton>(id);
}
QPushButton* Dialog::PushButton(int id) const {
    return ControlAs<QPushButton>(id);
}
QComboBox* Dialog::Combo(int id) const {
    return ControlAs<QComboBox>(id);
}
CHexEdit* Dialog::HexEdit(int id) const {
    return ControlAs<CHexEdit>(id);
}
QProgressBar* Dialog::Progress(int id) const {
    return ControlAs<QProgressBar>(id);
}
QTabWidget* Dialog::Tabs(int id) const {
    return ControlAs<QTabWidget>(id);
}

// The first matching widget class decides. A combo gives its current text, edited or selected. An
// unknown id or an unsupported kind gives an empty QString.
QString Dialog::ControlText(int id) const {
    QWidget* widget = Lookup(id, "ControlText");
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) return edit->text();
    if (auto* edit = qobject_cast<QPlainTextEdit*>(widget)) return edit->toPlainText();
    if (auto* label = qobject_cast<QLabel*>(widget)) return label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) return button->text();
    if (auto* box = qobject_cast<QGroupBox*>(widget)) return box->title();
    if (auto* combo = qobject_cast<QComboBox*>(widget)) return combo->currentText();
    return {};
}

void Dialog::SetControlText(int id, const QString& rawText) {
    QWidget* widget = Lookup(id, "SetControlText");
    // The text passes through WithLineFeeds before any widget sees it.
    const QString text = WithLineFeeds(rawText);
    // The hex edit is tested first, and its SetText can fail; a failure is only logged.
    if (auto* hex = qobject_cast<CHexEdit*>(widget)) {
        const Status status = hex->SetText(ToUtf8(text));
        if (!status) qWarning("SetControlText %d: %s", id, status.error().message.c_str());
    } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        edit->setText(text);
    } else if (auto* edit = qobject_cast<QPlainTextEdit*>(widget)) {
        edit->setPlainText(text);
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
        label->setText(text);
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        button->setText(text);
    } else if (auto* box = qobject_cast<QGroupBox*>(widget)) {
        box->setTitle(text);
    } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        // An editable combo takes the text as edit text. A drop-down list selects the first entry
        // equal to the text, case-sensitively, and keeps its selection when none matches.
        if (combo->isEditable()) {
            combo->setEditText(text);
        } else {
            const int index = combo->findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive);
            if (index >= 0) combo->setCurrentIndex(index);
        }
    }
}

void Dialog::EnableControl(int id, bool enabled) {
    if (QWidget* widget = Lookup(id, "EnableControl")) widget->setEnabled(enabled);
}

bool Dialog::IsControlEnabled(int id) const {
    QWidget* widget = Lookup(id, "IsControlEnabled");
    // An unknown id reads as disabled.
    return widget != nullptr && widget->isEnabled();
}

void Dialog::SetControlReadOnly(int id, bool readOnly) {
    QWidget* widget = Lookup(id, "SetControlReadOnly");
    // Only line and plain-text edits have a read-only state; for any other kind the call does
    // nothing.
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        edit->setReadOnly(readOnly);
    } else if (auto* edit = qobject_cast<QPlainTextEdit*>(widget)) {
        edit->setReadOnly(readOnly);
    }
}

bool Dialog::IsControlReadOnly(int id) const {
    QWidget* widget = Lookup(id, "IsControlReadOnly");
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) return edit->isReadOnly();
    if (auto* edit = qobject_cast<QPlainTextEdit*>(widget)) return edit->isReadOnly();
    // Any other kind, or an unknown id, reads as not read-only.
    return false;
}

void Dialog::ShowControl(int id, bool visible) {
    if (QWidget* widget = Lookup(id, "ShowControl")) widget->setVisible(visible);
}

void Dialog::SetChecked(int id, bool checked) {
    auto* button = qobject_cast<QAbstractButton*>(Lookup(id, "SetChecked"));
    if (button == nullptr) return;
    // A check box belongs to no group, so it is set directly.
    const RadioGroup* group = GroupOf(id);
    SetRadioChecked(group ? group->buttons : nullptr, button, checked);
}

bool Dialog::IsChecked(int id) const {
    auto* button = qobject_cast<QAbstractButton*>(Lookup(id, "IsChecked"));
    return button != nullptr && button->isChecked();
}

int Dialog::RadioGroupIndex(int radioId) const {
    const RadioGroup* group = GroupOf(radioId);
    if (group == nullptr) {
        qWarning("RadioGroupIndex: %d is no radio button of dialog %d", radioId, template_.id);
        return -1;
    }
    for (std::size_t i = 0; i < group->ids.size(); ++i) {
        // The result is a position within the group in template order, not a control id.
        if (group->buttons->button(group->ids[i])->isChecked()) return static_cast<int>(i);
    }
    return -1;
}

void Dialog::SetRadioGroupIndex(int radioId, int index) {
    const RadioGroup* group = GroupOf(radioId);
    if (group == nullptr) {
        qWarning("SetRadioGroupIndex: %d is no radio button of dialog %d", radioId, template_.id);
        return;
    }
    const int count = static_cast<int>(group->ids.size());
    // A valid index checks one button and lets the exclusive group uncheck the rest. Any other
    // index, -1 included, unchecks every button of the group one at a time.
    if (index >= 0 && index < count) {
        group->buttons->button(group->ids[static_cast<std::size_t>(index)])->setChecked(true);
        return;
    }
    for (int id : group->ids) SetRadioChecked(group->buttons, group->buttons->button(id), false);
}

int Dialog::ComboAdd(int id, const QString& text) {
    QComboBox* combo = Combo(id);
    if (combo == nullptr) return -1;
    int index = combo->count();
    // A sorted combo gets its position from SortedInsertPosition over the current entries; an
    // unsorted combo appends. The return value is where the text went.
    if (flags_.value(id) & flag::kSorted) {
        const std::vector<std::string> entries = EntriesOf(*combo);
        index = SortedInsertPosition(entries, ToUtf8(text));
    }
    combo->insertItem(index, text);
    return index;
}

int Dialog::ComboInsert(int id, int index, const QString& text) {
    QComboBox* combo = Combo(id);
    if (combo == nullptr) return -1;
    // An out-of-range position, -1 included, appends.
    if (index < 0 || index > combo->count()) index = combo->count();
    combo->insertItem(index, text);
    return index;
}

bool Dialog::ComboDelete(int id, int index) {
    QComboBox* combo = Combo(id);
    // An invalid index is refused rather than passed on to Qt.
    if (combo == nullptr || index < 0 || index >= combo->count()) return false;
    combo->removeItem(index);
    return true;
}

void Dialog::ComboReset(int id) {
    if (QComboBox* combo = Combo(id)) {
        combo->clear();
        // clear() empties the list, and an editable combo's edit text is cleared as well.
        if (combo->isEditable()) combo->clearEditText();
    }
}

int Dialog::ComboCount(int id) const {
    QComboBox* combo = Combo(id);
    return combo ? combo->count() : 0;
}

QString Dialog::ComboEntryText(int id, int index) const {
    QComboBox* combo = Combo(id);
    return combo ? combo->itemText(index) : QString();
}

int Dialog::ComboSelection(int id) const {
    QComboBox* combo = Combo(id);
    return combo ? combo->currentIndex() : -1;
}

void Dialog::SetComboSelection(int id, int index) {
    QComboBox* combo = Combo(id);
    if (combo == nullptr) return;
    // Any out-of-range index clears the selection by setting -1.
    combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
}

int Dialog::ComboFindPrefix(int id, int startAfter, const QString& prefix) const {
    QComboBox* combo = Combo(id);
    if (combo == nullptr) return -1;
    const std::vector<std::string> entries = EntriesOf(*combo);
    // Searches from the entry after startAfter, wrapping round; no match or no combo gives -1.
    return FindEntryWithPrefix(entries, startAfter, ToUtf8(prefix)).value_or(-1);
}

void Dialog::SetComboEntryData(int id, int index, qint64 data) {
    QComboBox* combo = Combo(id);
    if (combo != nullptr && index >= 0 && index < combo->count()) combo->setItemData(index, data);
}

qint64 Dialog::ComboEntryData(int id, int index) const {
    QComboBox* combo = Combo(id);
    if (combo == nullptr || index < 0 || index >= combo->count()) return 0;
    // An entry with no data gives 0, since an invalid QVariant converts to 0.
    return combo->itemData(index).toLongLong();
}

void Dialog::SetProgressRange(int id, int minimum, int maximum) {
    // A maximum below the minimum collapses the range onto the minimum; for example, (10, 5)
    // becomes 10..10.
    if (QProgressBar* bar = Progress(id)) bar->setRange(minimum, std::max(minimum, maximum));
}

void Dialog::SetProgressPosition(int id, int position) {
    // The position is clamped into the current range; for example, 150 on 0..100 shows 100.
    if (QProgressBar* bar = Progress(id)) bar->setValue(std::clamp(position, bar->minimum(), bar->maximum()));
}

void Dialog::ScrollEditLines(int id, int lines) {
    if (auto* edit = ControlAs<QPlainTextEdit>(id)) {
        QScrollBar* bar = edit->verticalScrollBar();
        // A QPlainTextEdit's vertical bar counts lines, so the step is added directly, and
        // setValue clamps it at either end.
        bar->setValue(bar->value() + lines);
    }
}

// Enabled is set for every state, and an edit's read-only flag is always set from readOnly. So a
// state naming only an id re-enables the control and makes an edit writable. Text and checked
// apply only when present, and unknown ids are warned about and skipped.
void Dialog::ApplyControlStates(std::span<const ControlState> states) {
    for (const ControlState& state : states) {
        QWidget* widget = Lookup(state.id, "ApplyControlStates");
        if (widget == nullptr) continue;
        widget->setEnabled(state.enabled);
        if (qobject_cast<QLineEdit*>(widget) || qobject_cast<QPlainTextEdit*>(widget)) {
            SetControlReadOnly(state.id, state.readOnly);
        }
        if (state.text) SetControlText(state.id, FromUtf8(*state.text));
        if (state.checked) SetChecked(state.id, *state.checked);
    }
}

void Dialog::keyPressEvent(QKeyEvent* event) {
    // A page leaves Enter, Escape and Tab to the dialog that holds it.
    if (template_.Has(dialog_flag::kChild)) {
        event->ignore();
        return;
    }
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Keys other than Enter, and Enter with any modifier besides the keypad one, get QDialog's own
    // handling.
    if (!enter || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
        QDialog::keyPressEvent(event);
        return;
    }
    // Enter presses the focused push button, else the default button, else
    // it is the OK command, which a disabled OK button refuses.
    if (auto* focused = qobject_cast<QPushButton*>(focusWidget());
        focused != nullptr && focused->isEnabled()) {
        focused->click();
        return;
    }
    // The first visible default button decides: it is clicked if enabled, and a disabled one
    // swallows Enter instead of falling through to OK.
    for (QPushButton* button : findChildren<QPushButton*>()) {
        if (button->isDefault() && button->isVisible()) {
            if (button->isEnabled()) button->click();
            return;
        }
    }
    QWidget* ok = controls_.value(kOkId, nullptr);
    // Without a default button, Enter accepts unless a control with the OK id exists and is
    // disabled.
    if (ok == nullptr || ok->isEnabled()) accept();
}

}  // namespace tovrin::dialog
