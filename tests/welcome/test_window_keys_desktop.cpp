// About and the support form driven with real keys (xdotool through XTEST) on the test desktop:
// About opens with no focus hidden on a link and Tab rings the first one; Escape closes either
// window, but an Escape that closes the topic's list only closes the list; the support form's draft
// is there again when the window manager makes the form anew; the link-styled "Check for Updates"
// shows the focus; the wheel over the topic leaves it alone. A message on its way when the form is closed is not sent
// again from the form opened meanwhile; how its sending ended is never lost (a toast when no form
// is open, and the form opened next); a form whose message is on its way takes no typed words.
#include "WelcomeScene.h"
#include "app/SupportAnswerNotice.h"
#include "app/WindowManager.h"
#include "shell/SupportDraft.h"
#include "support/DesktopDriving.h"
#include "support/LoopbackHttpServer.h"
#include "support/Screenshots.h"
#include "ui/AccentButton.h"
#include "ui/FloatingPanel.h"
#include "ui/FocusRing.h"
#include "ui/Switch.h"
#include "ui/SymbolLabel.h"
#include "ui/Toast.h"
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

QString textOf(const QLineEdit* field)
{
    return field->text();
}

QString textOf(const QPlainTextEdit* editor)
{
    return editor->toPlainText();
}

// Types `text` into the empty `field` and waits until all of it is there (the keys reach the
// program a while after they are sent).
template <typename Field> bool typeAll(Field* field, const QString& text)
{
    return typeInto(field, text) && QTest::qWaitFor([&] { return textOf(field) == text; });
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

// The program's window manager making the About and support windows, as the program does, with
// the real toast telling how a support message ended while no form is open (and a record of it).
struct WindowsScene
{
    WelcomeScene welcome;
    SupportDraftStore draft;
    WindowManager windows {welcome.scene.defaults, &welcome.scene.state.prefs()};
    QList<ToastView> toasts;

    WindowsScene()
    {
        followSupportAnswers(draft, windows, [this](const ToastView& view) {
            toasts.append(view);
            Toast::show(view, std::nullopt, 30);
        });
        windows.setContentFactory(QStringLiteral("about"),
            [this] { return new AboutView(windows, welcome.scene.state.updates(), welcome.opener); });
        windows.setContentFactory(QStringLiteral("support"), [this] {
            return new SupportView(SupportServices {windows, welcome.scene.state.updates(), welcome.scene.defaults,
                welcome.scene.fake.clipboard, sampleDiagnostics(), draft});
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

    // Opens the support form, writes a message into it with real keys and sends it with
    // Ctrl+Return to `service`, which holds it unanswered; the form, once it reads "Sending…".
    SupportView* sendHeldMessage(test::LoopbackHttpServer& service)
    {
        service.respondWith(test::LoopbackResponse::silence());
        SupportView* view = openSupport();
        if (!view || !typeAll(view->emailField(), QStringLiteral("ada@example.com"))
            || !typeAll(view->messageEditor(), QStringLiteral("It stops after a minute.")))
            return nullptr;
        press(QStringLiteral("ctrl+Return"));
        if (!QTest::qWaitFor([&service] { return service.requests().size() == 1; }))
            return nullptr;
        return view->sendButton()->text() == QStringLiteral("Sending…") ? view : nullptr;
    }
};

// The service as a test sets it, with its address in the program's environment.
struct HeldService
{
    HeldService() { qputenv("SCV_API_URL", service.baseUrl().toUtf8()); }
    ~HeldService() { qunsetenv("SCV_API_URL"); }

    test::LoopbackHttpServer service;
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

    // Words typed while the form reads "Sending…" would never go: the form that sent, and one
    // opened meanwhile, take none, and the message that goes is the one on screen.
    void aFormOnItsWayTakesNoEdits_data()
    {
        QTest::addColumn<bool>("reopened");
        QTest::newRow("the form that sent") << false;
        QTest::newRow("a form opened meanwhile") << true;
    }

    void aFormOnItsWayTakesNoEdits()
    {
        QFETCH(bool, reopened);
        HeldService held;
        WindowsScene scene;
        SupportView* view = scene.sendHeldMessage(held.service);
        QVERIFY(view);
        if (reopened) {
            press(QStringLiteral("Escape"));
            QTRY_VERIFY(!scene.windows.window(QStringLiteral("support")));
            view = scene.openSupport();
            QVERIFY(view);
        } else {
            writeLightAndDarkScreenshots(*view->window(), QStringLiteral("support-sending"));
        }

        KeySeen seen(Qt::Key_Z);
        QVERIFY(typeInto(view->messageEditor(), QStringLiteral(" zz")));
        QTRY_COMPARE(seen.count, 2);
        QCOMPARE(view->messageEditor()->toPlainText(), QStringLiteral("It stops after a minute."));
        QVERIFY(typeInto(view->subjectField(), QStringLiteral("zz")));
        QTRY_COMPARE(seen.count, 4);
        QVERIFY(view->subjectField()->text().isEmpty());
        // Neither the topic nor the details switch can change what goes.
        QVERIFY(!view->topicPicker()->isEnabled());
        QVERIFY(!view->detailsSwitch()->isEnabled());
        QCOMPARE(scene.draft.draft().message, QStringLiteral("It stops after a minute."));

        // Refused: the form takes words again, and keeps them.
        held.service.answerWaiting(test::LoopbackResponse::json(400, R"({"message":"Please add a few more words."})"));
        QTRY_VERIFY(view->errorLabel()->isVisible());
        view->messageEditor()->setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY(view->messageEditor()->hasFocus());
        press(QStringLiteral("ctrl+End"));
        type(QStringLiteral(" zz"));
        QTRY_COMPARE(view->messageEditor()->toPlainText(), QStringLiteral("It stops after a minute. zz"));
        QCOMPARE(held.service.requests().size(), 1);
        QVERIFY(held.service.requests().first().body.contains("\"message\":\"It stops after a minute.\""));
    }

    // Closed while "Sending…": the answer is never lost. When it comes with no form open, a toast
    // says it; the form opened next shows it (the reference, or why it did not go with the text
    // kept), and once that form is closed the one after starts from the draft alone. A form opened
    // before the answer shows it instead of a toast.
    void aSupportAnswerIsNeverLost_data()
    {
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<bool>("reopenedBeforeTheAnswer");
        QTest::newRow("sent, no form open: toast, then the form") << true << false;
        QTest::newRow("refused, no form open: toast, then the form") << false << false;
        QTest::newRow("sent, form opened before the answer") << true << true;
        QTest::newRow("refused, form opened before the answer") << false << true;
    }

    void aSupportAnswerIsNeverLost()
    {
        QFETCH(bool, accepted);
        QFETCH(bool, reopenedBeforeTheAnswer);
        const QString refusal = QStringLiteral("Please add the steps you took.");
        const QString reference = QStringLiteral("Your reference is SCV-1042. We’ll reply to ada@example.com.");
        HeldService held;
        WindowsScene scene;
        QVERIFY(scene.sendHeldMessage(held.service));
        press(QStringLiteral("Escape"));
        QTRY_VERIFY(!scene.windows.window(QStringLiteral("support")));

        SupportView* view = nullptr;
        if (reopenedBeforeTheAnswer) {
            view = scene.openSupport();
            QVERIFY(view);
        }
        held.service.answerWaiting(accepted
                ? test::LoopbackResponse::json(201, R"({"ticketId":"SCV-1042"})")
                : test::LoopbackResponse::json(400, QStringLiteral(R"({"message":"%1"})").arg(refusal).toUtf8()));
        QTRY_VERIFY(!scene.draft.isSending());
        if (reopenedBeforeTheAnswer) {
            QVERIFY(scene.toasts.isEmpty());
        } else {
            QCOMPARE(scene.toasts.size(), 1);
            const ToastView& toast = scene.toasts.first();
            QCOMPARE(toast.title, accepted ? QStringLiteral("Message sent") : QStringLiteral("Message not sent"));
            QCOMPARE(toast.detail, std::optional(accepted ? reference : refusal));
            QTRY_VERIFY(Toast::panel() && Toast::panel()->isVisible());
            writeLightAndDarkScreenshots(*Toast::panel(),
                accepted ? QStringLiteral("support-toast-sent") : QStringLiteral("support-toast-refused"));
            view = scene.openSupport();
            QVERIFY(view);
        }

        if (accepted) {
            QTRY_VERIFY(view->confirmation()->isVisible());
            QCOMPARE(view->referenceLabel()->text(), reference);
            QVERIFY(!view->messageEditor()->isVisible());
            QTRY_COMPARE(QApplication::focusWidget(), view->doneButton());
        } else {
            QTRY_VERIFY(view->errorLabel()->isVisible());
            QCOMPARE(view->errorLabel()->text(), refusal);
            QCOMPARE(view->messageEditor()->toPlainText(), QStringLiteral("It stops after a minute."));
            QCOMPARE(view->emailField()->text(), QStringLiteral("ada@example.com"));
            QVERIFY(view->sendButton()->isEnabled());
        }
        if (!reopenedBeforeTheAnswer) {
            writeLightAndDarkScreenshots(*view->window(),
                accepted ? QStringLiteral("support-reopened-sent") : QStringLiteral("support-reopened-refused"));
        }

        // Closed (Done, or Escape) and opened again: the answer has been seen.
        press(accepted ? QStringLiteral("Return") : QStringLiteral("Escape"));
        QTRY_VERIFY(!scene.windows.window(QStringLiteral("support")));
        view = scene.openSupport();
        QVERIFY(view);
        QVERIFY(view->messageEditor()->isVisible());
        QVERIFY(!view->errorLabel()->isVisible());
        QCOMPARE(
            view->messageEditor()->toPlainText(), accepted ? QString() : QStringLiteral("It stops after a minute."));
        QCOMPARE(held.service.requests().size(), 1);
    }
};

QTEST_MAIN(WindowKeysDesktopTest)
#include "test_window_keys_desktop.moc"
