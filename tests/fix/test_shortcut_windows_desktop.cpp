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
#include "palette/PaletteHeader.h"
#include "palette/PaletteView.h"
#include "platform/Clock.h"
#include "platform/Desktop.h"
#include "platform/EventSounds.h"
#include "platform/SleepInhibitor.h"
#include "platform/TextTargetApp.h"
#include "platform/linux/XKeyboardMapping.h"
#include "shell/AppState.h"
#include "shell/FixSession.h"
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
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <signal.h>

using namespace scrivlet;
using namespace scrivlet::test;
using scrivlet::testing::SettingsFiles;

namespace {

constexpr int generousTimeout = 30000;

// Whether `typed` is `meant` with some of its letters repeated, as a key held too long types them.
bool repeatsOf(const QString& typed, const QString& meant)
{
    const auto runsCollapsed = [](const QString& text) {
        QString collapsed;
        for (const QChar letter : text) {
            if (collapsed.isEmpty() || collapsed.back() != letter)
                collapsed.append(letter);
        }
        return collapsed;
    };
    return typed != meant && typed.size() > meant.size() && runsCollapsed(typed) == runsCollapsed(meant);
}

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

    // The palette is open with a view other than `before`, and holds the keyboard: the display
    // server's focus, Qt's active window and its query's focus.
    bool paletteHoldsTheKeyboard(const QPointer<PaletteView>& before) const
    {
        const PaletteController* palette = m_pipeline.panels->paletteController();
        FloatingPanel* panel = palette ? palette->panel() : nullptr;
        return panel && panel->isVisible() && palette->view() && palette->view() != before
            && Desktop::system().workspace.hasKeyboard(panel->winId()) && panel->isActiveWindow()
            && palette->view()->queryField()->hasFocus();
    }

    // The application in front and its window, for a failure's message.
    static QString frontDescription()
    {
        const std::optional<RunningApplication> front = Desktop::system().workspace.frontApplication();
        return front
            ? QStringLiteral("\"%1\", window %2, process %3").arg(front->name).arg(front->window).arg(front->processId)
            : QStringLiteral("nothing");
    }

    // Where the palette is, for a failure's message.
    QString paletteState() const
    {
        const PaletteController* palette = m_pipeline.panels->paletteController();
        FloatingPanel* panel = palette ? palette->panel() : nullptr;
        if (!panel || !panel->isVisible() || !palette->view())
            return QStringLiteral("the palette is closed");
        return QStringLiteral("the palette is open, %1 the keyboard (the server's focus %2 it, Qt's active window %3), "
                              "its query holds \"%4\", its top line says \"%5\"")
            .arg(paletteHoldsTheKeyboard(nullptr) ? QStringLiteral("with") : QStringLiteral("without"),
                Desktop::system().workspace.hasKeyboard(panel->winId()) ? QStringLiteral("in")
                                                                        : QStringLiteral("not in"),
                panel->isActiveWindow() ? QStringLiteral("is it") : QStringLiteral("is another"),
                palette->view()->query(), palette->view()->header()->lead());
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
            qPrintable(QStringLiteral("try %1: the query holds \"%2\"%3")
                           .arg(attempt)
                           .arg(palette.view()->query(),
                               repeatsOf(palette.view()->query(), query)
                                   ? QStringLiteral(", a letter repeated: xdotool, late on the busy machine, held "
                                                    "its key past the repeat delay")
                                   : QString())));
        QVERIFY2(palette.view()->capture(),
            qPrintable(QStringLiteral("try %1: the palette opened without the selection, saying \"%2\"")
                           .arg(attempt)
                           .arg(palette.view()->header()->lead())));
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

    // A failed check may leave the palette or the preview open: the next test starts without them.
    void cleanup()
    {
        if (m_pipeline.panels->isPaletteVisible())
            m_pipeline.panels->hidePalette();
        if (m_pipeline.panels->isPreviewVisible())
            m_pipeline.coordinator->closePreview(true);
        QTRY_VERIFY_WITH_TIMEOUT(
            !m_pipeline.panels->isPaletteVisible() && !m_pipeline.panels->isPreviewVisible(), generousTimeout);
        m_state->prefs().setReplaceMode(ReplaceMode::Instant);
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

    // The palette's shortcut held past the display server's repeat delay while the palette opens,
    // then a word typed: the shortcut's key repeats, and no repeat types its space into the query
    // or reopens the palette; the word alone reaches the query, nothing the app. The space is let
    // go first, or Ctrl and Alt a moment before it (with Alt and the space left down, a repeat
    // would be the window manager's Alt+Space).
    void theShortcutHeldPastTheRepeatDelayTypesNothing_data()
    {
        QTest::addColumn<QString>("toolkit");
        QTest::addColumn<QStringList>("letGo");
        const QStringList spaceFirst {
            QStringLiteral("keyup"), QStringLiteral("space"), QStringLiteral("keyup"), QStringLiteral("ctrl+alt")};
        const QStringList spaceLast {QStringLiteral("keyup"), QStringLiteral("alt+ctrl"), QStringLiteral("sleep"),
            QStringLiteral("0.1"), QStringLiteral("keyup"), QStringLiteral("space")};
        QTest::newRow("over an app on the bus") << QStringLiteral("Qt") << spaceFirst;
        QTest::newRow("over an app read by copying") << QStringLiteral("Tk") << spaceFirst;
        QTest::newRow("the space let go last") << QStringLiteral("Qt") << spaceLast;
    }

    void theShortcutHeldPastTheRepeatDelayTypesNothing()
    {
        QFETCH(QString, toolkit);
        QFETCH(QStringList, letGo);
        TextTargetApp& app = target(toolkit);
        const QString sentence = QStringLiteral("Fix teh text");
        const QString word = QStringLiteral("short");
        QVERIFY(app.set(QStringLiteral("line"), sentence, 4, 7));
        // Twice the server's delay before a held key repeats (660 ms).
        const QStringList heldLong = QStringList {QStringLiteral("keydown"), QStringLiteral("ctrl+alt+space"),
                                         QStringLiteral("sleep"), QStringLiteral("1.3")}
            + letGo + QStringList {QStringLiteral("sleep"), QStringLiteral("0.05")};
        for (int attempt = 1; attempt <= 3; ++attempt) {
            QVERIFY(app.waitUntilInFront(generousTimeout));
            QProcess typing;
            typing.start(QStringLiteral("xdotool"), heldLong + heldKeys(lettersOf(word)));
            finishPaletteRound(app, attempt, word, [&typing] { return typing.state() == QProcess::NotRunning; });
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

    // The palette's shortcut, Escape and the shortcut again, each held as people hold keys, then a
    // word typed: the palette ends open, holding the keyboard, with the word in its query, and the
    // app behind keeps its text. The keys are acted on in the order pressed, whether the program
    // reads them as they come (the second shortcut 0.3 s after the first), or Escape and the
    // shortcut together, after a moment it was busy. Over an app on the accessibility bus the
    // palette can take the keyboard before the shortcut's key comes up, and its release then goes
    // to the palette (over an app read by copying, the copy waits for the key to come up first);
    // one row lets the key go only once the palette has the keyboard, as on an idle desktop.
    void thePaletteShortcutPressedAgainAfterEscapeOpensIt_data()
    {
        QTest::addColumn<QString>("toolkit");
        QTest::addColumn<QString>("keys");
        QTest::newRow("read as they come") << QStringLiteral("Tk") << QStringLiteral("as they come");
        QTest::newRow("read as they come, over an app on the bus")
            << QStringLiteral("Qt") << QStringLiteral("as they come");
        QTest::newRow("the shortcut let go in the palette")
            << QStringLiteral("Qt") << QStringLiteral("let go in the palette");
        QTest::newRow("Escape and the shortcut read together")
            << QStringLiteral("Tk") << QStringLiteral("read together");
    }

    void thePaletteShortcutPressedAgainAfterEscapeOpensIt()
    {
        QFETCH(QString, toolkit);
        QFETCH(QString, keys);
        TextTargetApp& app = target(toolkit);
        const QString sentence = QStringLiteral("Fix teh text");
        const QString shortcut = QStringLiteral("ctrl+alt+space");
        const QString word = QStringLiteral("short");
        QVERIFY(app.set(QStringLiteral("line"), sentence, 4, 7));
        for (int attempt = 1; attempt <= 5; ++attempt) {
            QVERIFY(app.waitUntilInFront(generousTimeout));
            const PaletteController* palette = m_pipeline.panels->paletteController();
            QPointer<PaletteView> before = palette ? palette->view() : nullptr;
            QProcess typing;
            if (keys == u"as they come") {
                typing.start(QStringLiteral("xdotool"),
                    heldKeys({shortcut, QStringLiteral("Escape"), shortcut}) + heldKeys(lettersOf(word)));
            } else if (keys == u"let go in the palette") {
                // Held until the palette has the keyboard, at most as long as a key is held before
                // it repeats.
                xdotool({QStringLiteral("keydown"), shortcut});
                QTest::qWaitFor([&] { return paletteHoldsTheKeyboard(before); }, 500);
                typing.start(QStringLiteral("xdotool"),
                    QStringList {QStringLiteral("keyup"), shortcut, QStringLiteral("sleep"), QStringLiteral("0.05")}
                        + heldKeys({QStringLiteral("Escape"), shortcut}) + heldKeys(lettersOf(word)));
            } else {
                xdotool(heldKeys({shortcut}));
                QTRY_VERIFY2_WITH_TIMEOUT(paletteHoldsTheKeyboard(before),
                    qPrintable(
                        QStringLiteral("try %1: the palette did not open (%2)").arg(attempt).arg(paletteState())),
                    generousTimeout);
                before = m_pipeline.panels->paletteController()->view();
                // Past the time within which a press of the same key could be its auto-repeat, so
                // that only the order is tried here.
                QTest::qWait(1200);
                // This program reads nothing while xdotool runs, then both keys at once.
                xdotool(heldKeys({QStringLiteral("Escape"), shortcut}));
                typing.start(QStringLiteral("xdotool"), heldKeys(lettersOf(word)));
            }
            const bool typed = waitUnlessTargetChanges(app, QStringLiteral("line"), [&] {
                if (typing.state() != QProcess::NotRunning || !paletteHoldsTheKeyboard(before))
                    return false;
                const PaletteView* view = m_pipeline.panels->paletteController()->view();
                return view->query() == word && view->capture() && view->capture()->text == QStringLiteral("teh");
            });
            QVERIFY2(typed,
                qPrintable(QStringLiteral("try %1: %2; the app's line reads \"%3\"")
                               .arg(attempt)
                               .arg(paletteState(), app.text(QStringLiteral("line")).value_or(QStringLiteral("?")))));
            xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
            QTRY_VERIFY_WITH_TIMEOUT(!m_pipeline.panels->isPaletteVisible(), generousTimeout);
        }
        QVERIFY(app.waitUntilInFront(generousTimeout));
        QCOMPARE(app.text(QStringLiteral("line")), std::optional(sentence));
    }

    // An app off the accessibility bus has its selection read by copying while the user goes on
    // typing from the palette's shortcut on: a key every few milliseconds, or the query's first
    // letter, a C, pressed before the shortcut is let go and still down as the copy goes out (the
    // copy's own C, pressed while it is down, would be dropped). No key reaches the app, not one
    // typed just as the copy goes out; the copy is made, and the query gets every key, in order.
    void keysTypedWhileTheSelectionIsCopiedReachTheQuery_data()
    {
        QTest::addColumn<QString>("toolkit");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("attempts");
        const QString word = QStringLiteral("makethisshorterandclearerplease");
        const QStringList typedFast {QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("0"),
            QStringLiteral("ctrl+alt+space"), QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("2"),
            word};
        const QStringList cStillDown {QStringLiteral("keydown"), QStringLiteral("ctrl+alt+space"),
            QStringLiteral("sleep"), QStringLiteral("0.1"), QStringLiteral("keyup"), QStringLiteral("ctrl+alt"),
            QStringLiteral("keydown"), QStringLiteral("c"), QStringLiteral("keyup"), QStringLiteral("space"),
            QStringLiteral("sleep"), QStringLiteral("0.3"), QStringLiteral("keyup"), QStringLiteral("c")};
        for (const QString& toolkit : {QStringLiteral("Tk"), QStringLiteral("Qt off the bus")}) {
            QTest::newRow(qPrintable(toolkit)) << toolkit << typedFast << word << 50;
            QTest::addRow("%s, a C still down as the copy goes out", qPrintable(toolkit))
                << toolkit << cStillDown << QStringLiteral("c") << 3;
        }
    }

    void keysTypedWhileTheSelectionIsCopiedReachTheQuery()
    {
        QFETCH(QString, toolkit);
        QFETCH(QStringList, keys);
        QFETCH(QString, query);
        QFETCH(int, attempts);
        TextTargetApp& app = target(toolkit);
        const QString sentence = QStringLiteral("Fix teh text");
        QVERIFY(app.set(QStringLiteral("line"), sentence, 4, 7));
        for (int attempt = 1; attempt <= attempts; ++attempt) {
            QVERIFY(app.waitUntilInFront(generousTimeout));
            // Typed by another program while this one goes about the capture.
            QProcess typing;
            typing.start(QStringLiteral("xdotool"), keys);
            finishPaletteRound(app, attempt, query, [&typing] { return typing.state() == QProcess::NotRunning; });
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

    // In preview mode the action's shortcut, pressed again while the preview shows (held as people
    // hold keys, no click on the preview first), fixes the selection again: a new run on the same
    // text, in the preview. Also when the window manager, busy, gives the keyboard back to the app
    // only a while after the preview closed: the app is read, not the closed preview.
    void theShortcutPressedOverThePreviewFixesAgain_data()
    {
        QTest::addColumn<bool>("windowManagerLate");
        QTest::newRow("the window manager at once") << false;
        QTest::newRow("the window manager late") << true;
    }

    void theShortcutPressedOverThePreviewFixesAgain()
    {
        QFETCH(bool, windowManagerLate);
        m_state->prefs().setReplaceMode(ReplaceMode::Preview);
        TextTargetApp& app = m_tk;
        QVERIFY2(app.set(QStringLiteral("line"), QStringLiteral("Fix teh text"), 4, 7),
            qPrintable(
                QStringLiteral("the Tk app did not take the line (in front: %1; the preview is %2)")
                    .arg(frontDescription(),
                        m_pipeline.panels->isPreviewVisible() ? QStringLiteral("open") : QStringLiteral("closed"))));
        FixCoordinator& coordinator = *m_pipeline.coordinator;
        const auto previewHoldsTheKeyboard = [this] {
            FloatingPanel* panel = m_pipeline.panels->previewPanel();
            return panel && panel->isVisible() && Desktop::system().workspace.hasKeyboard(panel->winId())
                && panel->isActiveWindow();
        };
        const auto state = [&] {
            const std::shared_ptr<FixSession> session = coordinator.session();
            return QStringLiteral("the preview is %1, %2; the last toast said \"%3\"")
                .arg(m_pipeline.panels->isPreviewVisible() ? QStringLiteral("open") : QStringLiteral("closed"),
                    session ? QStringLiteral("its run on \"%1\"").arg(session->capture().text)
                            : QStringLiteral("no run"),
                    m_feedback->last);
        };
        for (int attempt = 1; attempt <= 5; ++attempt) {
            QVERIFY(app.waitUntilInFront(generousTimeout));
            m_feedback->last.clear();
            xdotool(heldKeys({QStringLiteral("ctrl+alt+g")}));
            QTRY_VERIFY2_WITH_TIMEOUT(coordinator.session() && previewHoldsTheKeyboard(),
                qPrintable(QStringLiteral("try %1, the first press: %2").arg(attempt).arg(state())), generousTimeout);
            const std::shared_ptr<FixSession> first = coordinator.session();
            if (windowManagerLate) {
                // The window manager hears nothing from just before the press until a moment
                // after the preview closed.
                const std::optional<qint64> windowManager = windowManagerProcess();
                QVERIFY(windowManager);
                ::kill(pid_t(*windowManager), SIGSTOP);
                const auto resume = qScopeGuard([&] { ::kill(pid_t(*windowManager), SIGCONT); });
                xdotool(heldKeys({QStringLiteral("ctrl+alt+g")}));
                QTRY_VERIFY_WITH_TIMEOUT(!m_pipeline.panels->isPreviewVisible(), generousTimeout);
                QTest::qWait(300);
            } else {
                xdotool(heldKeys({QStringLiteral("ctrl+alt+g")}));
            }
            QTRY_VERIFY2_WITH_TIMEOUT(coordinator.session() && coordinator.session() != first
                    && coordinator.session()->capture().text == QStringLiteral("teh") && previewHoldsTheKeyboard(),
                qPrintable(QStringLiteral("try %1, pressed again: %2").arg(attempt).arg(state())), generousTimeout);
            xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
            QTRY_VERIFY_WITH_TIMEOUT(!m_pipeline.panels->isPreviewVisible(), generousTimeout);
        }
        QVERIFY(app.waitUntilInFront(generousTimeout));
        QCOMPARE(app.text(QStringLiteral("line")), std::optional(QStringLiteral("Fix teh text")));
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
