// Light and dark pictures of what a fix shows over other apps: the palette, the preview, the
// toasts and the accessibility alert (the tray menu's are in test_status_menu, the tooltip's in
// test_shared_views). scripts/screenshots.sh takes them, to be looked at; `make test` skips them.
#include "app/AlertBox.h"
#include "core/UserDefaults.h"
#include "model/ActionStore.h"
#include "model/Preferences.h"
#include "palette/MeasuredScroll.h"
#include "palette/PaletteController.h"
#include "palette/PaletteView.h"
#include "palette/PreviewContent.h"
#include "palette/PreviewView.h"
#include "platform/fake/FakeClock.h"
#include "platform/fake/FakeDesktopAppearance.h"
#include "shell/AccessibilityTexts.h"
#include "support/PreviewFixtures.h"
#include "support/Screenshots.h"
#include "support/SettingsFiles.h"
#include "ui/FloatingPanel.h"
#include "ui/Theme.h"
#include "ui/Toast.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimeZone>

using namespace scrivlet;
using scrivlet::testing::writeLightAndDarkScreenshots;

// Each test builds one window, waits until it is exposed and hands it to
// `writeLightAndDarkScreenshots()`, whose returned paths go through `verifyWritten()`. The `_data`
// functions supply the variants, and a row's tag is also the name given to its pictures, so
// renaming a row renames its files. One fake desktop appearance, installed before the first
// window, serves the whole run, while stores, sessions and panels are built anew in each row.
// Toasts are the exception: they live behind static functions, so that test hides its toast before
// the next row. The metatype lets a `ToastView` travel in a test data column.
Q_DECLARE_METATYPE(scrivlet::ToastView)

class TestPanelScreenshots : public QObject
{
    Q_OBJECT

private:
    testing::SettingsFiles m_files;

    // A failed check here returns from this helper only: the row is marked as failed, but the
    // caller goes on, so `toasts()` still reaches its `hide()`.
    static void verifyWritten(const QStringList& paths)
    {
        // Checked before the loop, which would pass an empty list without looking at anything.
        QCOMPARE(paths.size(), 2);
        for (const QString& path : paths)
            QVERIFY2(!path.isEmpty(), "screenshot not written");
    }

private slots:
    void initTestCase() { Theme::shared().setDesktopAppearance(std::make_unique<FakeDesktopAppearance>()); }
    // Pictures only, taken by scripts/screenshots.sh.
    void init() { SCRIVLET_PICTURES_ONLY(); }

    void palette_data()
    {
        // Chooses the branch in `palette()`: empty opens it over captured text, anything else
        // becomes the message of a refusal.
        QTest::addColumn<QString>("refusal");
        QTest::newRow("palette") << QString();
        // Opened over a selection whose clipboard could not be taken aside.
        QTest::newRow("palette-clipboard-unreadable")
            << QStringLiteral("The app holding your clipboard didn’t answer in time.");
    }

    void palette()
    {
        QFETCH(QString, refusal);
        UserDefaults defaults(m_files.freshPath());
        ActionStore actions(defaults);
        Preferences preferences(defaults);
        // Declared after the stores it is given, so it is destroyed before them.
        PaletteController controller(actions, preferences, [] { return std::optional(testing::localEngine()); });
        TextCapture capture;
        capture.text = QStringLiteral("i think its going to rain tmrw");
        capture.appName = QStringLiteral("Notes");
        // Exactly one of the first two arguments carries a value: the capture in the "palette"
        // row, the refusal in the other, where `capture` goes unused.
        if (refusal.isEmpty())
            controller.show(capture, std::nullopt, false, {});
        else
            controller.show(std::nullopt, CaptureRefusal {QStringLiteral("doc.on.clipboard.fill"), refusal}, false, {});
        QVERIFY(QTest::qWaitForWindowExposed(controller.panel()));
        // Typed in both rows, once the window is up, so the pictures show a palette with a query
        // in it.
        QTest::keyClicks(controller.view()->queryField(), QStringLiteral("sh"));
        verifyWritten(writeLightAndDarkScreenshots(*controller.panel(), QString::fromLatin1(QTest::currentDataTag())));
    }

    void preview_data()
    {
        QTest::addColumn<bool>("streaming");
        QTest::newRow("preview") << false;
        // While the model writes: a reply longer than the panel, with a line break and its caret.
        QTest::newRow("preview-streaming") << true;
    }

    void preview()
    {
        QFETCH(bool, streaming);
        UserDefaults defaults(m_files.freshPath());
        ActionStore actions(defaults);
        testing::RecordingPreviewCommands commands;
        // A fixed moment in a fixed time zone keeps the pictures independent of when and where
        // they are taken.
        FakeClock clock(QDateTime(QDate(2026, 12, 14), QTime(9, 0), QTimeZone::utc()));
        const std::shared_ptr<FixSession> session
            = testing::previewSession(QStringLiteral("fix"), QStringLiteral("i think its going to rain tmrw"));
        // Finished before the view exists, so this row opens on the final text; the streaming row
        // gets its text only after the panel is exposed, and is never finished.
        if (!streaming)
            testing::finish(*session, QStringLiteral("I think it's going to rain tomorrow."));
        // Last of the locals the view depends on, so the panel goes first and the clock, commands
        // and stores outlive it.
        FloatingPanel panel(true);
        auto* view = new PreviewView(session, commands, actions, clock);
        panel.setContent(view);
        panel.orderFront();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        if (streaming) {
            session->appendStreamed(u"<think>The user wants a fix.</think>I think it's going to rain tomorrow, ");
            // The sentence is 37 characters with its trailing space, so 30 of them add 1110,
            // enough to overfill the panel.
            session->appendStreamed(QStringLiteral("so take an umbrella when you go out. ").repeated(30));
            session->appendStreamed(u"\nAnd a coat.");
            // The layout catches up with the text through the event loop; a picture taken at once
            // could show the panel before it has grown to 320.
            QTRY_VERIFY(view->content()->scroll()->height() == 320);
        }
        verifyWritten(writeLightAndDarkScreenshots(panel, QString::fromLatin1(QTest::currentDataTag())));
    }

    void toasts_data()
    {
        QTest::addColumn<ToastView>("view");
        QTest::newRow("success") << ToastView {QStringLiteral("checkmark.circle.fill"), QStringLiteral("Fixed"),
            QStringLiteral("3 changes · 1.2 s"), Toast::Style::Success};
        QTest::newRow("success without a one-step undo")
            << ToastView {QStringLiteral("checkmark.circle.fill"), QStringLiteral("Fixed 1 typo"),
                   QStringLiteral("Copy the original from Recent Fixes in the tray menu"), Toast::Style::Success};
        QTest::newRow("warning") << ToastView {QStringLiteral("text.cursor"), QStringLiteral("Select some text first"),
            QStringLiteral("Then press the shortcut again."), Toast::Style::Warning};
        QTest::newRow("the fix went in at another place") << ToastView {QStringLiteral("exclamationmark.triangle.fill"),
            QStringLiteral("Your selection changed, so the fixed text went in at another place"),
            QStringLiteral("Check the text in firefox-esr. The original is in Recent Fixes in the tray menu."),
            Toast::Style::Warning};
        QTest::newRow("the change may still appear") << ToastView {QStringLiteral("doc.on.clipboard.fill"),
            QStringLiteral("Couldn’t confirm the change in firefox-esr"),
            QStringLiteral("The change may still appear. If it doesn’t, paste the fixed text from your clipboard "
                           "with Ctrl+V."),
            Toast::Style::Warning};
        // The one row without a symbol name.
        QTest::newRow("working") << ToastView {QString(), QStringLiteral("Fix spelling…"),
            QStringLiteral("Qwen 3 · On this computer"), Toast::Style::Working};
    }

    void toasts()
    {
        QFETCH(ToastView, view);
        Toast::show(view, std::nullopt, Toast::successDuration, true);
        // Guards the dereferences below: on a null panel the test function ends here.
        QVERIFY(Toast::panel());
        QVERIFY(QTest::qWaitForWindowExposed(Toast::panel()));
        verifyWritten(
            writeLightAndDarkScreenshots(*Toast::panel(), QStringLiteral("toast-") + QTest::currentDataTag()));
        // The toast outlasts this function unless hidden, and the next row shows its own.
        Toast::hide();
    }

    void accessibilityAlert()
    {
        const AlertBox made = makeAlertBox({AccessibilityAlert::message(), AccessibilityAlert::informativeText(),
            {AccessibilityAlert::allowButton(), AccessibilityAlert::notNowButton()}});
        // Takes ownership of the raw pointer, so the box is deleted even when a check below
        // returns early.
        const std::unique_ptr<QMessageBox> box(made.box);
        // `exec()` would wait here for a button to be pressed, and the picture would never be
        // taken.
        box->show();
        QVERIFY(QTest::qWaitForWindowExposed(box.get()));
        verifyWritten(writeLightAndDarkScreenshots(*box, QStringLiteral("accessibility-alert")));
    }
};

QTEST_MAIN(TestPanelScreenshots)
#include "test_panel_screenshots.moc"
