// The windows that open over another app in answer to a global shortcut, on a real desktop with
// its window manager: the accessibility alert, the quick-actions palette and the preview. Each
// takes the keyboard as it appears, so the key the user types next reaches it, never the app
// behind, whose text stays as it was. Keys are real (xdotool), typed without a pause.
#include "app/DesktopFixFeedback.h"
#include "app/DesktopFixPanels.h"
#include "core/UserDefaults.h"
#include "engines/LocalModelStore.h"
#include "fix/FixCoordinator.h"
#include "fix/TextBridge.h"
#include "model/ActionStore.h"
#include "model/Preferences.h"
#include "palette/PaletteController.h"
#include "palette/PaletteView.h"
#include "platform/Clock.h"
#include "platform/Desktop.h"
#include "platform/EventSounds.h"
#include "platform/SleepInhibitor.h"
#include "platform/TextTargetApp.h"
#include "platform/linux/XKeyboardMapping.h"
#include "shell/AppState.h"
#include "support/AppStateFiles.h"
#include "support/DesktopDriving.h"
#include "support/SettingsFiles.h"
#include "support/TestModels.h"
#include "ui/FloatingPanel.h"
#include "ui/KeyboardHandover.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

using namespace scrivlet;
using namespace scrivlet::test;
using scrivlet::testing::SettingsFiles;

namespace {

constexpr int generousTimeout = 30000;

// The accessibility alert while it is on screen.
QMessageBox* visibleAlert()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(window);
        if (box && box->isVisible() && box->windowHandle() && box->windowHandle()->isExposed())
            return box;
    }
    return nullptr;
}

// The real alert, whose answer is recorded instead of acted on (the real one would switch the bus
// on and open the desktop's settings).
class AnsweredFeedback : public WatchedFeedback
{
public:
    explicit AnsweredFeedback(KeyboardHandover* handover)
        : m_alerts(handover)
    { }

    void askForAccessibility(std::function<void(bool)>) override
    {
        m_alerts.askForAccessibility([this](bool allow) { answers.append(allow); });
    }

    QList<bool> answers;

private:
    DesktopFixFeedback m_alerts;
};

// Types keys (real ones, through the X server) the moment the next window of ours whose widget
// `matches` is first drawn on screen, once armed: the user going on typing, or answering the
// window, as soon as it appears.
class KeysOnAppearance : public QObject
{
public:
    KeysOnAppearance(const QList<std::uint32_t>& keysyms, std::function<bool(QWidget*)> matches)
        : m_matches(std::move(matches))
    {
        for (std::uint32_t keysym : keysyms)
            m_keys.append(XKeyboardMapping::current().keyFor(keysym).value_or(0));
        qApp->installEventFilter(this);
    }
    ~KeysOnAppearance() override { qApp->removeEventFilter(this); }

    void arm() { m_armed = true; }
    // Whether the keys were typed since the last `arm`.
    bool typed() const { return !m_armed; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (m_armed && event->type() == QEvent::Expose) {
            auto* window = qobject_cast<QWindow*>(watched);
            QWidget* widget = window && window->isExposed() ? QWidget::find(window->winId()) : nullptr;
            if (widget && m_matches(widget)) {
                m_armed = false;
                for (NativeKey key : std::as_const(m_keys))
                    Desktop::system().keyboard.postKey(key, 0);
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QList<NativeKey> m_keys;
    std::function<bool(QWidget*)> m_matches;
    bool m_armed = false;
};

// Presses the palette's shortcut (real keys, through the X server) the moment the panel hides,
// before this program goes on: the user opening the palette again just as it closes while the
// program is busy, so that the display server's word of the panel losing the keyboard and of it
// taking the keyboard again reach the program together.
class ShortcutOnHide : public QObject
{
public:
    explicit ShortcutOnHide(QWidget* panel)
        : m_panel(panel)
    {
        panel->installEventFilter(this);
    }
    ~ShortcutOnHide() override
    {
        if (m_panel)
            m_panel->removeEventFilter(this);
    }

    bool pressed() const { return m_pressed; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_panel && event->type() == QEvent::Hide && !m_pressed) {
            m_pressed = true;
            xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+space")});
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QWidget> m_panel;
    bool m_pressed = false;
};

} // namespace

class TestShortcutWindowsDesktop : public QObject
{
    Q_OBJECT

private:
    TextTargetApp m_qt;
    TextTargetApp m_gtk;
    TextTargetApp m_tk;
    TextTargetApp m_hiddenQt;
    SettingsFiles m_settingsFiles;
    QTemporaryDir m_folder;
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<AppState> m_state;
    std::unique_ptr<AnsweredFeedback> m_feedback;
    DesktopFixPipeline m_pipeline;

    TextTargetApp& target(const QString& toolkit)
    {
        if (toolkit == u"Tk")
            return m_tk;
        if (toolkit == u"Qt off the bus")
            return m_hiddenQt;
        return toolkit == u"Qt" ? m_qt : m_gtk;
    }

    // Waits until `done` holds or the target reports a change of `field`: a key that reached the
    // app instead of our window.
    bool waitUnlessTargetChanges(TextTargetApp& app, const QString& field, const std::function<bool()>& done)
    {
        QDeadlineTimer deadline(10000);
        while (!deadline.hasExpired()) {
            if (done())
                return true;
            const std::optional<QJsonObject> change = app.waitFor(
                [&field](const QJsonObject& message) {
                    return message.value("event").toString() == u"changed"
                        && message.value("field").toString() == field;
                },
                10);
            if (change) {
                qWarning() << "the app took the key:" << change->value("text").toString();
                return false;
            }
        }
        return done();
    }

    // The palette's shortcut was pressed over `app`, with "teh" selected, and keys typed: the palette
    // opens on the selection and its query ends as `query` once `typingDone`, with no key for the
    // app; then it closes.
    void finishPaletteRound(
        TextTargetApp& app, int attempt, const QString& query, const std::function<bool()>& typingDone)
    {
        QTRY_VERIFY_WITH_TIMEOUT(m_pipeline.panels->isPaletteVisible(), generousTimeout);
        PaletteController& palette = *m_pipeline.panels->paletteController();
        const bool typed = waitUnlessTargetChanges(app, QStringLiteral("line"),
            [&] { return typingDone() && palette.view() && palette.view()->query() == query; });
        QVERIFY2(typed,
            qPrintable(QStringLiteral("try %1: the query holds \"%2\"").arg(attempt).arg(palette.view()->query())));
        QVERIFY(palette.view()->capture());
        QCOMPARE(palette.view()->capture()->text, QStringLiteral("teh"));
        xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
        QTRY_VERIFY_WITH_TIMEOUT(!m_pipeline.panels->isPaletteVisible(), generousTimeout);
        QVERIFY(app.waitUntilInFront(generousTimeout));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(switchAccessibilityOn(generousTimeout));
        QVERIFY(m_qt.start(QStringLiteral(SCRIVLET_QT_TEXT_TARGET)));
        QVERIFY(m_gtk.start(QStringLiteral(SCRIVLET_SYSTEM_PYTHON), {QStringLiteral(SCRIVLET_GTK_TEXT_TARGET)}));
        QVERIFY(m_tk.start(QStringLiteral(SCRIVLET_SYSTEM_PYTHON), {QStringLiteral(SCRIVLET_TK_TEXT_TARGET)}));
        // Qt finds the accessibility bus through the session bus.
        QVERIFY(m_hiddenQt.start(QStringLiteral("env"),
            {QStringLiteral("DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent"),
                QStringLiteral(SCRIVLET_QT_TEXT_TARGET)}));

        m_defaults = std::make_unique<UserDefaults>(m_settingsFiles.freshPath());
        m_state = std::make_unique<AppState>(*m_defaults, scrivlet::testing::appStateLocationsIn(QDir(m_folder.path())),
            systemClock(), Desktop::system().accessibility);
        m_state->prefs().setUseMemory(false);
        runOnProcessors(3);
        const std::optional<LocalModelInfo> added = m_state->models().addCustomModel(sharedTestModel());
        QVERIFY(added);
        m_state->prefs().setDefaultEngine(EngineChoice::local(added->id));

        m_feedback = std::make_unique<AnsweredFeedback>(&m_pipeline.makeHandover());
        QVERIFY(m_pipeline.start(*m_state, *m_feedback));
    }

    void cleanupTestCase()
    {
        setAccessibilityBusEnabled(true);
        m_pipeline.stop();
    }

    // Typing starts with no pause after the palette's shortcut, again and again: every key goes to
    // the query, in order, none to the app behind, whose selection stays as it was.
    void everyKeyTypedAfterThePaletteShortcutReachesTheQuery_data()
    {
        QTest::addColumn<QString>("toolkit");
        QTest::newRow("GTK") << QStringLiteral("GTK");
        QTest::newRow("Tk") << QStringLiteral("Tk");
        QTest::newRow("Qt") << QStringLiteral("Qt");
    }

    void everyKeyTypedAfterThePaletteShortcutReachesTheQuery()
    {
        QFETCH(QString, toolkit);
        TextTargetApp& app = target(toolkit);
        const QString sentence = QStringLiteral("Fix teh text");
        if (toolkit == u"Tk")
            QVERIFY(app.set(QStringLiteral("line"), sentence, 4, 7));
        else
            QVERIFY(app.setWithFocus(QStringLiteral("line"), sentence, 4, 7));
        // The last keys are typed the moment the palette appears.
        KeysOnAppearance typing({'r', 't'}, [](QWidget* window) { return qobject_cast<FloatingPanel*>(window); });
        for (int attempt = 1; attempt <= 50; ++attempt) {
            typing.arm();
            xdotool({QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("0"),
                QStringLiteral("ctrl+alt+space"), QStringLiteral("type"), QStringLiteral("--delay"),
                QStringLiteral("0"), QStringLiteral("sho")});
            finishPaletteRound(app, attempt, QStringLiteral("short"), [] { return true; });
            if (QTest::currentTestFailed())
                return;
        }
        QCOMPARE(app.text(QStringLiteral("line")), std::optional(sentence));
    }

    // The palette closed with Escape and opened again with its shortcut as it closes, while the
    // program is busy: it takes the keyboard at every opening, as at the first (its query has the
    // focus, its window is the active one), and so closes when another window takes the keyboard.
    void thePaletteOpenedAgainAtOnceTakesTheKeyboard()
    {
        QVERIFY(m_qt.setWithFocus(QStringLiteral("line"), QStringLiteral("Fix teh text"), 4, 7));
        QPointer<PaletteView> before;
        QElapsedTimer sincePressed;
        for (int attempt = 1; attempt <= 10; ++attempt) {
            if (attempt == 1) {
                xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+space")});
            } else {
                // The shortcut's key, pressed again within a second of its last press while the
                // palette had the keyboard (which hears its release), is taken for the key's
                // auto-repeat: the user reads the palette a moment first.
                QTest::qWait(int(std::max<qint64>(0, 1200 - sincePressed.elapsed())));
                ShortcutOnHide reopen(m_pipeline.panels->paletteController()->panel());
                xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
                QTRY_VERIFY2_WITH_TIMEOUT(reopen.pressed(),
                    qPrintable(QStringLiteral("try %1: Escape left the palette open").arg(attempt)), generousTimeout);
            }
            sincePressed.start();
            // A fresh view for every opening.
            const auto opened = [&] {
                const PaletteController* palette = m_pipeline.panels->paletteController();
                return m_pipeline.panels->isPaletteVisible() && palette && palette->view() && palette->view() != before;
            };
            QTRY_VERIFY2_WITH_TIMEOUT(opened(),
                qPrintable(QStringLiteral("try %1: the palette did not open again (it is %2)")
                               .arg(attempt)
                               .arg(m_pipeline.panels->isPaletteVisible() ? QStringLiteral("open, its view the last")
                                                                          : QStringLiteral("closed"))),
                generousTimeout);
            PaletteController& palette = *m_pipeline.panels->paletteController();
            before = palette.view();
            FloatingPanel& panel = *palette.panel();
            QTRY_VERIFY2_WITH_TIMEOUT(Desktop::system().workspace.hasKeyboard(panel.winId()) && panel.isActiveWindow()
                    && palette.view()->queryField()->hasFocus(),
                qPrintable(
                    QStringLiteral(
                        "try %1: the palette never took the keyboard (the server's focus is %2 it, Qt's focus "
                        "window is %3)")
                        .arg(attempt)
                        .arg(Desktop::system().workspace.hasKeyboard(panel.winId()) ? QStringLiteral("in")
                                                                                    : QStringLiteral("not in"))
                        .arg(QGuiApplication::focusWindow() == panel.windowHandle() ? QStringLiteral("the palette")
                                                                                    : QStringLiteral("another"))),
                generousTimeout);
        }
        QVERIFY(m_qt.bringToFront());
        QTRY_VERIFY2_WITH_TIMEOUT(!m_pipeline.panels->isPaletteVisible(),
            "the palette stayed open over the app that took the keyboard", generousTimeout);
        QCOMPARE(m_qt.text(QStringLiteral("line")), std::optional(QStringLiteral("Fix teh text")));
    }

    // An app off the accessibility bus has its selection read by copying while the user goes on
    // typing from the palette's shortcut on, a key every few milliseconds: no key reaches the app,
    // not one typed just as the copy goes out, and the query gets them all, in order.
    void keysTypedWhileTheSelectionIsCopiedReachTheQuery_data()
    {
        QTest::addColumn<QString>("toolkit");
        QTest::newRow("Tk") << QStringLiteral("Tk");
        QTest::newRow("Qt off the bus") << QStringLiteral("Qt off the bus");
    }

    void keysTypedWhileTheSelectionIsCopiedReachTheQuery()
    {
        QFETCH(QString, toolkit);
        TextTargetApp& app = target(toolkit);
        const QString sentence = QStringLiteral("Fix teh text");
        const QString word = QStringLiteral("makethisshorterandclearerplease");
        QVERIFY(app.set(QStringLiteral("line"), sentence, 4, 7));
        for (int attempt = 1; attempt <= 50; ++attempt) {
            // Typed by another program while this one goes about the capture.
            QProcess typing;
            typing.start(QStringLiteral("xdotool"),
                {QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("0"),
                    QStringLiteral("ctrl+alt+space"), QStringLiteral("type"), QStringLiteral("--delay"),
                    QStringLiteral("2"), word});
            finishPaletteRound(app, attempt, word, [&typing] { return typing.state() == QProcess::NotRunning; });
            if (QTest::currentTestFailed())
                return;
        }
        QCOMPARE(app.text(QStringLiteral("line")), std::optional(sentence));
    }

    // In preview mode the preview opens over the app as the fix starts: the Escape typed the
    // moment it appears closes it (and stops the run), and the app's selected line stays.
    void theKeyTypedRightAfterThePreviewAppearsReachesIt()
    {
        m_state->prefs().setReplaceMode(ReplaceMode::Preview);
        const QString text = QStringLiteral("first line\nsecond line");
        QVERIFY(m_gtk.setWithFocus(QStringLiteral("editor"), text, 11, 22));
        KeysOnAppearance escape(
            {0xff1b}, [this](QWidget* window) { return window == m_pipeline.panels->previewPanel(); });
        for (int attempt = 1; attempt <= 20; ++attempt) {
            QVERIFY(m_gtk.waitUntilInFront(generousTimeout));
            escape.arm();
            xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+g")});
            QTRY_VERIFY_WITH_TIMEOUT(escape.typed(), generousTimeout);
            QVERIFY2(
                waitUnlessTargetChanges(m_gtk, QStringLiteral("editor"),
                    [this] { return !m_pipeline.panels->isPreviewVisible() && !m_pipeline.coordinator->session(); }),
                qPrintable(QStringLiteral("try %1").arg(attempt)));
        }
        QCOMPARE(m_gtk.text(QStringLiteral("editor")), std::optional(text));
        m_state->prefs().setReplaceMode(ReplaceMode::Instant);
    }

    // With the accessibility switch off, a fix asked for over a GTK text view brings up the alert;
    // the Return the user presses at once accepts it, and the app's selected line stays.
    void theKeyTypedRightAfterTheAlertAppearsReachesIt()
    {
        const QString text = QStringLiteral("first line\nsecond line");
        QVERIFY(m_gtk.setWithFocus(QStringLiteral("editor"), text, 11, 11));
        QVERIFY(setAccessibilityBusEnabled(false));
        QTRY_VERIFY_WITH_TIMEOUT(!Desktop::system().accessibility.isEnabled(), generousTimeout);
        QWidget settings;
        settings.setWindowTitle(QStringLiteral("Scrivlet Settings"));
        settings.resize(400, 300);
        settings.show();
        QVERIFY(QTest::qWaitForWindowExposed(&settings));
        QVERIFY(m_gtk.bringToFront());
        KeysOnAppearance answer(
            {0xff0d}, [](QWidget* window) { return qobject_cast<QMessageBox*>(window) != nullptr; });
        for (int attempt = 1; attempt <= 20; ++attempt) {
            QVERIFY(m_gtk.waitUntilInFront(generousTimeout));
            const qsizetype answersBefore = m_feedback->answers.size();
            answer.arm();
            // The line selected with the keyboard, then at once the shortcut.
            xdotool({QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("150"), QStringLiteral("Right"),
                QStringLiteral("Left"), QStringLiteral("Right"), QStringLiteral("Left"), QStringLiteral("shift+End"),
                QStringLiteral("ctrl+alt+g")});
            QTRY_VERIFY_WITH_TIMEOUT(answer.typed(), generousTimeout);
            QVERIFY2(waitUnlessTargetChanges(
                         m_gtk, QStringLiteral("editor"), [&] { return m_feedback->answers.size() > answersBefore; }),
                qPrintable(QStringLiteral("try %1").arg(attempt)));
            QCOMPARE(m_feedback->answers.last(), true);
            QTRY_VERIFY_WITH_TIMEOUT(!visibleAlert(), generousTimeout);
        }
        QCOMPARE(m_gtk.text(QStringLiteral("editor")), std::optional(text));
        QVERIFY(setAccessibilityBusEnabled(true));
        QTRY_VERIFY_WITH_TIMEOUT(Desktop::system().accessibility.isEnabled(), generousTimeout);
    }
};

QTEST_MAIN(TestShortcutWindowsDesktop)
#include "test_shortcut_windows_desktop.moc"
