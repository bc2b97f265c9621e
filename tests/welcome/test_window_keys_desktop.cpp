// About and the support form driven with real keys (xdotool through XTEST) on the test desktop:
// About opens with no focus hidden on a link and Tab rings the first one; Escape closes either
// window, but an Escape that closes the topic's list only closes the list; the support form's draft
// is there again when the window manager makes the form anew; the link-styled "Check for Updates"
// shows the focus.
#include "WelcomeScene.h"
#include "app/WindowManager.h"
#include "shell/SupportDraft.h"
#include "support/DesktopDriving.h"
#include "ui/FocusRing.h"
#include "welcome/AboutView.h"
#include "welcome/LinkButton.h"
#include "welcome/SupportView.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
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
        QWidget* window = scene.open(QStringLiteral("support"));
        QVERIFY(window);
        auto* view = window->findChild<SupportView*>();
        view->messageEditor()->setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY(view->messageEditor()->hasFocus());
        type(QStringLiteral("It stops after a minute."));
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

        window = scene.open(QStringLiteral("support"));
        QVERIFY(window);
        view = window->findChild<SupportView*>();
        QCOMPARE(view->messageEditor()->toPlainText(), QStringLiteral("It stops after a minute."));
    }
};

QTEST_MAIN(WindowKeysDesktopTest)
#include "test_window_keys_desktop.moc"
