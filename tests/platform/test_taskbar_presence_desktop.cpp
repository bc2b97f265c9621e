// Keeping our windows out of the taskbar, and listing them again, on a real window manager.
#include "platform/TaskbarPresence.h"

#include <QProcess>
#include <QTest>
#include <QWidget>
#include <QWindow>

using namespace scrivlet;

namespace {

// The window's _NET_WM_STATE as the X server holds it, read by another client.
QString netWmState(const QWidget& window)
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"),
        {QStringLiteral("-id"), QString::number(window.winId()), QStringLiteral("_NET_WM_STATE")});
    xprop.waitForFinished();
    return QString::fromLocal8Bit(xprop.readAllStandardOutput());
}

bool skipsTaskbar(const QWidget& window)
{
    return netWmState(window).contains(QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR"));
}

} // namespace

class TestTaskbarPresence : public QObject
{
    Q_OBJECT

private slots:
    void aWindowKeptOutBeforeItIsShownNeverEntersTheTaskbar()
    {
        QWidget window;
        window.resize(300, 200);
        window.winId();
        TaskbarPresence::system().setListed(*window.windowHandle(), false);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY2(skipsTaskbar(window), qPrintable(netWmState(window)));

        // Listed again while open: the window manager takes it back into the taskbar.
        TaskbarPresence::system().setListed(*window.windowHandle(), true);
        QTRY_VERIFY2(!skipsTaskbar(window), qPrintable(netWmState(window)));
        TaskbarPresence::system().setListed(*window.windowHandle(), false);
        QTRY_VERIFY2(skipsTaskbar(window), qPrintable(netWmState(window)));
    }

    void aListedWindowIsInTheTaskbar()
    {
        QWidget window;
        window.resize(300, 200);
        window.winId();
        TaskbarPresence::system().setListed(*window.windowHandle(), true);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(!skipsTaskbar(window));
        // And it keeps what Qt itself asks for (here: staying above).
        window.hide();
        window.setWindowFlag(Qt::WindowStaysOnTopHint, true);
        window.winId();
        TaskbarPresence::system().setListed(*window.windowHandle(), false);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(netWmState(window).contains(QStringLiteral("_NET_WM_STATE_ABOVE")));
        QVERIFY(skipsTaskbar(window));
    }
};

QTEST_MAIN(TestTaskbarPresence)
#include "test_taskbar_presence_desktop.moc"
