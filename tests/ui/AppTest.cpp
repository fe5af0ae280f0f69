/*
 * Drives the CVerantApp application object from start to end under Qt Test. It covers a second
 * start refused through a message box or on standard error, --help and --version run as a child
 * process with no display, command lines that load, download and save the window or a dialog as a
 * PNG, usage errors, and a station that demands a job. The exit statuses expected are 0 for
 * success, 1 for a refused or failed run and 2 for a usage error. Each run builds its own
 * CVerantApp and passes the arguments as strings, beginning with the program name.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QMessageBox>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <iostream>
#include <sstream>

#include "platform/dialog/TextConversion.h"
#include "platform/system/InstanceLock.h"
#include "tests/support/TempDirectory.h"
#include "ui/ApplicationIcon.h"
#include "ui/CVerantApp.h"
#include "ui/Version.h"

using tovrin::InstanceLock;
using tovrin::testing::TempDirectory;
using tovrin::ui::CVerantApp;

class AppTest : public QObject {
    Q_OBJECT

private slots:
    // init runs before every test function. There is a single AppTest object, so every test gets
    // the same runtime_ directory as its XDG_RUNTIME_DIR.
    void init() { ::setenv("XDG_RUNTIME_DIR", runtime_.path().c_str(), 1); }

    // Without an icon theme (a bare desktop, offscreen) the built-in sizes serve.
    void theIconIsBuiltInWhereNoThemeHasIt() {
        // A theme name that no theme has, so ApplicationIcon cannot take the icon from a theme.
        QIcon::setThemeName(QStringLiteral("no-such-theme"));
        const QIcon icon = tovrin::ui::ApplicationIcon();
        QVERIFY(!icon.isNull());
        QVERIFY(icon.availableSizes().contains(QSize(48, 48)));
        QVERIFY(icon.availableSizes().contains(QSize(16, 16)));
    }

    // Through the real message box: the refusal is the first thing a user sees.
    void aSecondStartIsRefusedWithAWarning() {
        // The test holds the lock under the same name the application uses, so the Run below finds
        // it already held.
        const InstanceLock first = InstanceLock::Acquire(tovrin::ui::kInstanceLockName);
        QCOMPARE(first.state(), InstanceLock::State::Held);

        QString caption, text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        int buttons = 0;
        // Run blocks inside the modal refusal box. A 10 ms timer looks for the active modal
        // widget, records what it shows and clicks OK so that Run can return. poll is declared
        // after the variables its lambda writes, so it is destroyed before them.
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            caption = box->windowTitle();
            text = box->text();
            icon = box->icon();
            buttons = static_cast<int>(box->buttons().size());
            box->button(QMessageBox::Ok)->click();
        });
        poll.start(10);
        // Marked as attended, the run shows the box; the unattended runs in the next test must not
        // show one.
        CVerantApp attended;
        attended.SetAttended(true);
        const int status = attended.Run(std::vector<std::string>{"tovrin", "--burner", "sim"});
        QCOMPARE(status, 1);
        QCOMPARE(caption, QStringLiteral("Tovrin"));
        QCOMPARE(text, tovrin::dialog::FromUtf8(tovrin::ui::kAlreadyRunningText));
        QCOMPARE(icon, QMessageBox::Warning);
        QCOMPARE(buttons, 1);
        // After the refusal, no top-level window may be left visible.
        QVERIFY(QApplication::topLevelWidgets().size() <= 1 ||
                std::none_of(QApplication::topLevelWidgets().begin(), QApplication::topLevelWidgets().end(),
                             [](QWidget* w) { return w->isVisible(); }));
    }

    // With no one to answer, the refusal goes to standard error and the run
    // ends at once instead of waiting on a box.
    void anUnattendedSecondStartIsRefusedOnStandardError() {
        const InstanceLock first = InstanceLock::Acquire(tovrin::ui::kInstanceLockName);
        QCOMPARE(first.state(), InstanceLock::State::Held);
        TempDirectory out;
        bool boxShown = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                boxShown = true;
                box->button(QMessageBox::Ok)->click();
            }
        });
        poll.start(10);
        // Both runs must exit with 1, show no box, print "tovrin: " followed by the refusal and a
        // newline on standard error, and save no picture.
        const std::vector<std::vector<std::string>> runs = {
            {"tovrin", "--burner", "sim", "--screenshot", (out / "x.png").string()},
            {"tovrin", "--burner", "sim"},  // offscreen: no one sees a box
        };
        for (const auto& arguments : runs) {
            std::ostringstream captured;
            // The buffer of std::cerr is put back before any QCOMPARE can return from the test
            // early, so a failure never leaves cerr writing into a destroyed stream.
            std::streambuf* const kept = std::cerr.rdbuf(captured.rdbuf());
            const int status = CVerantApp().Run(arguments);
            std::cerr.rdbuf(kept);
            QCOMPARE(status, 1);
            QVERIFY(!boxShown);
            QCOMPARE(QString::fromStdString(captured.str()),
                     QStringLiteral("tovrin: ") + tovrin::dialog::FromUtf8(tovrin::ui::kAlreadyRunningText) +
                         QStringLiteral("\n"));
            QVERIFY(!std::filesystem::exists(out / "x.png"));
        }
    }

    // --help and --version are answered before Qt looks for a display.
    void helpAndVersionNeedNoDisplay() {
        // The built program named by TOVRIN_PROGRAM runs as a child process with DISPLAY and
        // WAYLAND_DISPLAY removed and the xcb platform forced. Qt's xcb platform cannot start
        // without a display, so an exit code of 0 with the expected output shows the answer came
        // first.
        for (const char* option : {"--help", "--version"}) {
            QProcess program;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.remove(QStringLiteral("DISPLAY"));
            environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
            program.setProcessEnvironment(environment);
            program.start(QString::fromLocal8Bit(std::getenv("TOVRIN_PROGRAM")),
                          {QString::fromLatin1(option)});
            QVERIFY(program.waitForFinished(10000));
            QCOMPARE(program.exitStatus(), QProcess::NormalExit);
            QCOMPARE(program.exitCode(), 0);
            const QString printed = QString::fromLocal8Bit(program.readAllStandardOutput());
            // --help must list --screenshot, and --version must print kVersion.
            QVERIFY2(printed.contains(option == std::string("--help")
                                          ? QStringLiteral("--screenshot")
                                          : QString::fromUtf8(tovrin::ui::kVersion.data(),
                                                              static_cast<int>(tovrin::ui::kVersion.size()))),
                     qPrintable(printed));
        }
        // In the same process: nullopt for arguments that need the window, and the exit status for
        // ones answered at once.
        QCOMPARE(tovrin::ui::AnswerWithoutDisplay({"tovrin", "--program-dir", "x"}), std::nullopt);
        QCOMPARE(tovrin::ui::AnswerWithoutDisplay({"tovrin", "--version"}), std::optional<int>(0));
    }

    void theCommandLineRendersTheWindowAfterALoadAndADownload() {
        TempDirectory out;
        const std::string samples = std::getenv("TOVRIN_SAMPLES");
        // The first round only loads the file; the second also downloads it.
        for (const bool download : {false, true}) {
            // A copy, so that the run cannot touch the source tree's LastSelChip.TXT.
            TempDirectory programDir;
            std::filesystem::copy(samples, programDir.path(), std::filesystem::copy_options::recursive);
            const std::filesystem::path shot = out / (download ? "download.png" : "load.png");
            std::vector<std::string> arguments{
                "tovrin",       "--program-dir", programDir.path().string(),        "--burner", "sim",
                "--screenshot", shot.string(),   (programDir / "demo.hex").string()};
            // Inserted just after the program name, so the first argument stays "tovrin".
            if (download) arguments.insert(arguments.begin() + 1, "--download");
            QCOMPARE(CVerantApp().Run(arguments), 0);
            const QImage image(tovrin::dialog::FromPath(shot));
            QVERIFY(!image.isNull());
            QVERIFY(image.width() > 300);
        }
    }

    void theCommandLineRendersEachSecondaryDialog() {
        TempDirectory programDir;
        std::filesystem::copy(std::getenv("TOVRIN_SAMPLES"), programDir.path(),
                              std::filesystem::copy_options::recursive);
        struct Shot {
            const char* dialog;
            int width;  // of the client area: the offscreen platform draws no frame
        };
        // Only the options dialog's width is fixed, at 300 px. A width of 0 skips the width check
        // for buffer and pins.
        for (const Shot& shot : {Shot{"options", 300}, Shot{"buffer", 0}, Shot{"pins", 0}}) {
            const std::filesystem::path file = programDir / (std::string(shot.dialog) + ".png");
            QCOMPARE(
                CVerantApp().Run(std::vector<std::string>{
                    "tovrin", "--program-dir", programDir.path().string(), "--burner", "sim", "--screenshot",
                    file.string(), "--dialog", shot.dialog, (programDir / "demo.hex").string()}),
                0);
            const QImage image(tovrin::dialog::FromPath(file));
            QVERIFY(!image.isNull());
            if (shot.width != 0) QCOMPARE(image.width(), shot.width);
            // Nothing is left open once the picture is taken.
            for (QWidget* widget : QApplication::topLevelWidgets()) QVERIFY(!widget->isVisible());
        }
    }

    // Each of these ends with status 2, the usage error, not the 1 of a refused or failed run.
    void badCommandLinesAreUsageErrors() {
        QCOMPARE(CVerantApp().Run(std::vector<std::string>{"tovrin", "--burner", "floppy"}), 2);
        QCOMPARE(CVerantApp().Run(std::vector<std::string>{"tovrin", "--download"}), 2);
        QCOMPARE(CVerantApp().Run(std::vector<std::string>{"tovrin", "--no-such-option"}), 2);
        QCOMPARE(CVerantApp().Run(std::vector<std::string>{"tovrin", "--dialog", "pins"}), 2);
        QCOMPARE(CVerantApp().Run(
                     std::vector<std::string>{"tovrin", "--screenshot", "x.png", "--dialog", "about"}),
                 2);
    }

    // require-job=true: the window opens only with a job, and a job that does
    // not verify opens no window at all.
    void aStationThatRequiresJobsOpensOnlyWithOne() {
        // The job carries no signature and the allowed signers file is empty, so the job cannot
        // verify.
        TempDirectory dir;
        const auto conf = dir.Write("station.conf", "require-job=true\n");
        const auto job = dir.Write("remote.tovjob", "{\"chip\":\"Q3L88\"}");
        const auto signers = dir.Write("allowed_signers", "");
        const std::string shot = (dir / "shot.png").string();
        ::setenv("TOVRIN_STATION_CONF", conf.c_str(), 1);
        // TOVRIN_STATION_CONF is set only around the two runs and removed before any QCOMPARE can
        // return early, so it cannot reach later tests. Without a job the run is a usage error
        // (2); with a job that fails to verify it ends with 1.
        const int withoutJob =
            CVerantApp().Run(std::vector<std::string>{"tovrin", "--burner", "sim", "--screenshot", shot});
        const int badJob = CVerantApp().Run(
            std::vector<std::string>{"tovrin", "--burner", "sim", "--screenshot", shot, "--job", job.string(),
                                     "--allowed-signers", signers.string()});
        ::unsetenv("TOVRIN_STATION_CONF");
        QCOMPARE(withoutJob, 2);
        QCOMPARE(badJob, 1);
        // Neither run may write the picture, since neither may open the window.
        QVERIFY(!std::filesystem::exists(shot));
    }

private:
    // Created once with the test object and shared by every test through init.
    TempDirectory runtime_;
};

QTEST_MAIN(AppTest)
#include "AppTest.moc"
