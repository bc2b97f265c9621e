// About and the support form driven with real keys (xdotool through XTEST) on the test desktop:
// About opens with no focus hidden on a link and Tab rings the first one; Escape closes either
// window, but an Escape that closes the topic's list only closes the list; the support form's draft
// is there again when the window manager makes the form anew; the link-styled "Check for Updates"
// shows the focus; the wheel over the topic leaves it alone. A message on its way when the form is closed is not sent
// again from the form opened meanwhile.
#include "WelcomeScene.h"
#include "app/WindowManager.h"
#include "shell/SupportDraft.h"
#include "support/DesktopDriving.h"
#include "support/LoopbackHttpServer.h"
#include "ui/AccentButton.h"
#include "ui/FocusRing.h"
#include "ui/WheelScrolling.h"
#include "welcome/AboutView.h"
#include "welcome/LinkButton.h"
#include "welcome/SupportView.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

using namespace scrivlet;
using namespace scrivlet::testing;

namespace {

void press(const QString& keys)
{
    test::xdotool({QStringLiteral("key"), keys});
}

void type(const QString& text)
{
    test::xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), text});
}

// Puts the focus in `field` as a click would and types `text` there; false when it got no focus.
bool typeInto(QWidget* field, const QString& text)
{
    field->setFocus(Qt::MouseFocusReason);
    if (!QTest::qWaitFor([field] { return field->hasFocus(); }))
        return false;
    type(text);
    return true;
}

// Counts the presses of one key that reach the focused control.
struct KeySeen : QObject
{
    explicit KeySeen(Qt::Key key)
        : key(key)
    {
        qApp->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Before its shortcut or the focused control: every key press starts as an override.
        if (event->type() == QEvent::ShortcutOverride && watched == QApplication::focusWidget()
            && static_cast<QKeyEvent*>(event)->key() == key)
            ++count;
        return false;
    }

    Qt::Key key;
    int count = 0;
};

// The program's window manager making the About and support windows, as the program does.
struct WindowsScene
{
    WelcomeScene welcome;
    WindowManager windows {welcome.scene.defaults, &welcome.scene.state.prefs()};
    SupportDraftStore draft;

    WindowsScene()
    {
        windows.setContentFactory(QStringLiteral("about"),
            [this] { return new AboutView(windows, welcome.scene.state.updates(), welcome.opener); });
        windows.setContentFactory(QStringLiteral("support"), [this] {
            return new SupportView(SupportServices {windows, welcome.scene.state.updates(), welcome.scene.defaults,
                welcome.scene.fake.clipboard, sampleDiagnostics(), &draft});
        });
    }

    // Shows the window `id` and waits until it has the keyboard.
    QWidget* open(const QString& id)
    {
        windows.show(id);
        QWidget* window = windows.window(id);
        if (window && !QTest::qWaitForWindowActive(window))
            return nullptr;
        return window;
    }

    // Shows the support form and gives it once its window has the keyboard.
    SupportView* openSupport()
    {
        QWidget* window = open(QStringLiteral("support"));
        return window ? window->findChild<SupportView*>() : nullptr;
    }
};

} // namespace

class WindowKeysDesktopTest : public QObject
{
    Q_OBJECT

private slots:
    void aboutOpensWithoutAHiddenFocusAndEscapeClosesIt()
    {
        WindowsScene scene;
        QWidget* window = scene.open(QStringLiteral("about"));
        QVERIFY(window);
        auto* view = window->findChild<AboutView*>();
        FocusRing* ring = view->findChild<FocusRing*>();
        QVERIFY(ring);
        // No link holds a focus nothing shows.
        QVERIFY(!qobject_cast<LinkButton*>(QApplication::focusWidget()));
        QVERIFY(!ring->target());

        press(QStringLiteral("Tab"));
        QTRY_COMPARE(QApplication::focusWidget(), view->links().first());
        QTRY_COMPARE(ring->target(), view->links().first());
        QVERIFY(ring->isVisible());

        press(QStringLiteral("Escape"));
        QTRY_VERIFY(!scene.windows.window(QStringLiteral("about")));
    }

    // Closed with Escape and opened again, the form holds what was typed; the Escape that closes
    // the topic's list closes only the list.
    void theSupportFormKeepsItsDraftAndItsEscapes()
    {
        WindowsScene scene;
        auto* view = scene.openSupport();
        QVERIFY(view);
        QVERIFY(typeInto(view->messageEditor(), QStringLiteral("It stops after a minute.")));
        QTRY_COMPARE(view->messageEditor()->toPlainText(), QStringLiteral("It stops after a minute."));

        QComboBox* topic = view->topicPicker();
        topic->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(topic->hasFocus());
        press(QStringLiteral("alt+Down"));
        QTRY_VERIFY(topic->view()->isVisible());
        press(QStringLiteral("Escape"));
        QTRY_VERIFY(!topic->view()->isVisible());
        QVERIFY(scene.windows.window(QStringLiteral("support")));

        // The link-styled button shows the keyboard's focus.
        view->checkForUpdatesButton()->setFocus(Qt::TabFocusReason);
        FocusRing* ring = view->findChild<FocusRing*>();
        QVERIFY(ring);
        QTRY_COMPARE(ring->target(), view->checkForUpdatesButton());

        press(QStringLiteral("Escape"));
        QTRY_VERIFY(!scene.windows.window(QStringLiteral("support")));

        view = scene.openSupport();
        QVERIFY(view);
        QCOMPARE(view->messageEditor()->toPlainText(), QStringLiteral("It stops after a minute."));
    }

    // The wheel passing over the topic's pop-up leaves the topic as it was.
    void theWheelLeavesTheTopicAlone()
    {
        keepWheelForScrolling();
        WindowsScene scene;
        auto* view = scene.openSupport();
        QVERIFY(view);
        const QString wrong = test::turnWheelOverPopUp(view->topicPicker());
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    }

    // Escape while "Sending…" and the form opened again: the message is still on its way, so Send
    // stays unavailable (Ctrl+Return too) until the service has answered, and the service hears
    // from it once.
    void aMessageOnItsWayIsSentOnce()
    {
        test::LoopbackHttpServer service;
        service.respondWith(test::LoopbackResponse::silence());
        qputenv("SCV_API_URL", service.baseUrl().toUtf8());
        const auto restore = qScopeGuard([] { qunsetenv("SCV_API_URL"); });
        WindowsScene scene;
        auto* view = scene.openSupport();
        QVERIFY(view);
        QVERIFY(typeInto(view->emailField(), QStringLiteral("ada@example.com")));
        QTRY_COMPARE(view->emailField()->text(), QStringLiteral("ada@example.com"));
        QVERIFY(typeInto(view->messageEditor(), QStringLiteral("It stops after a minute.")));
        QTRY_VERIFY(view->sendButton()->isEnabled());
        press(QStringLiteral("ctrl+Return"));
        QTRY_COMPARE(service.requests().size(), 1);
        QCOMPARE(view->sendButton()->text(), QStringLiteral("Sending…"));

        press(QStringLiteral("Escape"));
        QTRY_VERIFY(!scene.windows.window(QStringLiteral("support")));
        view = scene.openSupport();
        QVERIFY(view);
        QCOMPARE(view->messageEditor()->toPlainText(), QStringLiteral("It stops after a minute."));
        QVERIFY(!view->sendButton()->isEnabled());
        QCOMPARE(view->sendButton()->text(), QStringLiteral("Sending…"));

        // Ctrl+Return reaches the form and sends nothing.
        KeySeen seen(Qt::Key_Return);
        view->messageEditor()->setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY(view->messageEditor()->hasFocus());
        press(QStringLiteral("ctrl+Return"));
        QTRY_VERIFY(seen.count > 0);
        QVERIFY(!view->sendButton()->isEnabled());

        // The answer reaches the form open now.
        service.answerWaiting(test::LoopbackResponse::json(201, R"({"ticketId":"SCV-1042"})"));
        QTRY_VERIFY(view->confirmation()->isVisible());
        QVERIFY(view->referenceLabel()->text().contains(QStringLiteral("SCV-1042")));
        QCOMPARE(service.requests().size(), 1);
        QVERIFY(!scene.draft.isSending());
    }
};

QTEST_MAIN(WindowKeysDesktopTest)
#include "test_window_keys_desktop.moc"
