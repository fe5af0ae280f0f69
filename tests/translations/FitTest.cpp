// Every window and dialog, built in each language: a text that does not fit
// its control (cut off, or run into a neighbour) fails, named by dialog,
// control and text. The controls keep the templates' sizes in both.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <sstream>

#include "devicesel/PickwellDlg.h"
#include "image/ControlIds.h"
#include "optionlib/ConfigBitsDlg.h"
#include "platform/dialog/Dialog.h"
#include "platform/dialog/DialogBuilder.h"
#include "platform/text/UserText.h"
#include "platform/translation/Catalogue.h"
#include "tests/ui/MainWindowHarness.h"
#include "ui/CAboutDlg.h"
#include "ui/CProgress.h"

using tovrin::text::Language;
namespace control = tovrin::control;

namespace {

QString Plain(QString text) {
    return text.remove(QLatin1Char('&'));
}

// The room a check box's, radio button's or label's text has before it runs
// into another control of the same parent on its line, to its right. Group
// boxes around it bound it by their inner edge instead.
int RoomToTheRight(const QWidget& control) {
    const QRect own = control.geometry();
    int limit = control.parentWidget()->width();
    for (const QObject* object : control.parentWidget()->children()) {
        const auto* other = qobject_cast<const QWidget*>(object);
        if (!other || other == &control || other->isWindow() || !other->isVisibleTo(other->window()))
            continue;
        const QRect rect = other->geometry();
        if (qobject_cast<const QGroupBox*>(other)) {
            if (rect.contains(own.topLeft())) limit = std::min(limit, rect.right());
            continue;
        }
        const bool sameLine = rect.top() <= own.bottom() && rect.bottom() >= own.top();
        if (sameLine && rect.left() > own.left()) limit = std::min(limit, rect.left());
    }
    return limit - own.left();
}

// The width the builder gave beyond the template's, to fit the text.
bool Grown(const QWidget& control) {
    return control.width() > control.property(tovrin::dialog::kTemplateWidthProperty).toInt();
}

// With TOVRIN_FIT_PICTURES naming a folder, each window measured is also
// left there as NAME.png, for a person to look at what the test measured.
void KeepPicture(QWidget& window, const QString& name) {
    const QString folder = qEnvironmentVariable("TOVRIN_FIT_PICTURES");
    if (folder.isEmpty()) return;
    QString file = name;
    file.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("-"));
    window.grab().save(folder + QLatin1Char('/') + file + QStringLiteral(".png"));
}

// Width a text needs in its control, the way Qt's styles lay the control out.
QStringList Clipped(QWidget& window, const QString& name) {
    KeepPicture(window, name);
    QStringList faults;
    auto fault = [&](const QWidget& widget, const QString& text, int needs, int has) {
        faults << QStringLiteral("%1: %2 \"%3\" needs %4 px, has %5")
                      .arg(name,
                           widget.objectName().isEmpty()
                               ? QString::fromLatin1(widget.metaObject()->className())
                               : widget.objectName(),
                           text)
                      .arg(needs)
                      .arg(has);
    };
    for (const QWidget* widget : window.findChildren<QWidget*>()) {
        // Controls the templates hide are never shown.
        if (!widget->isVisibleTo(&window)) continue;
        const QFontMetrics metrics(widget->font());
        const QStyle* style = widget->style();
        if (const auto* box = qobject_cast<const QCheckBox*>(widget); box && !box->text().isEmpty()) {
            const int needs = style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, box) +
                              style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, box) +
                              metrics.horizontalAdvance(Plain(box->text()));
            if (needs > RoomToTheRight(*box)) fault(*box, box->text(), needs, RoomToTheRight(*box));
        } else if (const auto* radio = qobject_cast<const QRadioButton*>(widget);
                   radio && !radio->text().isEmpty()) {
            const int needs = style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, radio) +
                              style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, radio) +
                              metrics.horizontalAdvance(Plain(radio->text()));
            if (needs > RoomToTheRight(*radio)) fault(*radio, radio->text(), needs, RoomToTheRight(*radio));
        } else if (const auto* button = qobject_cast<const QPushButton*>(widget);
                   button && !button->text().isEmpty()) {
            const int needs = metrics.horizontalAdvance(Plain(button->text())) +
                              style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button) +
                              2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
            if (needs > button->width()) fault(*button, button->text(), needs, button->width());
        } else if (const auto* label = qobject_cast<const QLabel*>(widget);
                   label && !label->text().isEmpty()) {
            // A label grows to its longest word, into free room only; wrapped
            // lines below its height are cut (a descender's worth of room is
            // enough).
            if (Grown(*label) && label->width() > RoomToTheRight(*label))
                fault(*label, label->text(), label->width(), RoomToTheRight(*label));
            const int flags = Qt::AlignLeft | Qt::AlignTop | (label->wordWrap() ? Qt::TextWordWrap : 0);
            const QRect needs =
                metrics.boundingRect(QRect(0, 0, label->width(), 100000), flags, label->text());
            if (needs.height() > label->height() + metrics.descent())
                fault(*label, label->text() + QStringLiteral(" (lines)"), needs.height(), label->height());
        } else if (const auto* group = qobject_cast<const QGroupBox*>(widget);
                   group && !group->title().isEmpty()) {
            // The title sits inside the frame with a margin on each side.
            const int needs = metrics.horizontalAdvance(group->title()) + 2 * metrics.averageCharWidth();
            if (needs > group->width()) fault(*group, group->title(), needs, group->width());
        }
    }
    return faults;
}

// Opens a secondary dialog with its main-window button and measures it from
// inside its modal run.
QStringList ClippedInDialogOf(tovrin::ui::CVerantDlg& window, int button, const QString& name) {
    QStringList faults{QStringLiteral("%1 did not open").arg(name)};
    QTimer::singleShot(0, &window, [&] {
        for (tovrin::dialog::Dialog* opened : window.findChildren<tovrin::dialog::Dialog*>()) {
            if (!opened->isVisible() || opened == &window) continue;
            QApplication::processEvents();
            faults = Clipped(*opened, name);
            opened->done(QDialog::Rejected);
            return;
        }
    });
    window.PushButton(button)->click();
    QApplication::processEvents();
    return faults;
}

}  // namespace

class FitTest : public QObject {
    Q_OBJECT
private slots:
    void everyTextFits_data() {
        QTest::addColumn<Language>("language");
        QTest::newRow("Chinese") << Language::Chinese;
        QTest::newRow("English") << Language::English;
    }

    void everyTextFits() {
        QFETCH(Language, language);
        std::ostringstream warnings;
        QVERIFY2(tovrin::translation::UseLanguage(language, warnings), warnings.str().c_str());
        if (language == Language::English)
            QCOMPARE(QString::fromStdString(tovrin::text::UserText("下载")), QStringLiteral("Download"));

        const QString in =
            language == Language::English ? QStringLiteral(" in English") : QStringLiteral(" in Chinese");
        QStringList faults;
        tovrin::testing::MainWindowHarness harness;
        tovrin::ui::CVerantDlg& window = harness.Start();
        window.OpenSource(harness.Sample("demo.hex"));
        faults << Clipped(window, QStringLiteral("main window") + in);
        faults << ClippedInDialogOf(window, control::kConfigurationButton,
                                    QStringLiteral("configuration words") + in);
        faults << ClippedInDialogOf(window, control::kDataBufferButton, QStringLiteral("data buffer") + in);
        faults << ClippedInDialogOf(window, control::kPinTestButton, QStringLiteral("pin test") + in);

        tovrin::ui::CAboutDlg about;
        about.Initialize();
        faults << Clipped(about, QStringLiteral("about box") + in);
        tovrin::ui::CProgress progress(&window);
        progress.Initialize();
        faults << Clipped(progress, QStringLiteral("progress") + in);

        using tovrin::optionlib::Variant;
        tovrin::optionlib::CConfigBitsDlg ryl(Variant::Ryl, TOVRIN_OPTIONS_DEMO, {}, 0);
        ryl.Initialize();
        faults << Clipped(ryl, QStringLiteral("Ryl") + in);
        tovrin::optionlib::CConfigBitsDlg mard(Variant::Mard, TOVRIN_OPTIONS_DEMO, {}, 0x3FF7);
        mard.Initialize();
        faults << Clipped(mard, QStringLiteral("Mard") + in);
        tovrin::devicesel::CPickwellDlg pickwell(harness.dir.path(), "Q3L88");
        pickwell.Initialize();
        faults << Clipped(pickwell, QStringLiteral("Pickwell") + in);

        tovrin::translation::UseLanguage(Language::Chinese, warnings);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(FitTest)
#include "FitTest.moc"
