// The window in front, the application it belongs to, and activation, on a real window manager.
#include "platform/Desktop.h"
#include "platform/TextTargetApp.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QWidget>

using namespace scrivlet;

namespace {

// Asks xprop for the window's class, the second quoted string of WM_CLASS, and gives an empty
// string when the output has no such pair, for example when the property is not set.
QString windowClassOf(std::uint64_t window)
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window), QStringLiteral("WM_CLASS")});
    xprop.waitForFinished();
    // WM_CLASS(STRING) = "instance", "Class"
    const QStringList parts = QString::fromLocal8Bit(xprop.readAllStandardOutput()).split(u'"');
    // Splitting at the quotes gives the text before them, the instance, the comma, the class and
    // the rest of the line, so the class is part 3.
    return parts.size() >= 4 ? parts[3] : QString();
}

// Writes the entry into the user's applications folder, replacing one with the same id. The file
// is closed when the function returns, so a lookup made afterwards reads it whole. A failed check
// ends only this helper and marks the running test as failed; the caller goes on.
void installDesktopEntry(const QString& id, const QByteArray& contents)
{
    const QString folder
        = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/applications");
    QVERIFY(QDir().mkpath(folder));
    QFile file(folder + u'/' + id + QStringLiteral(".desktop"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(contents);
}

} // namespace

// Two target programs, one Qt and one GTK, stay open for the whole run, and the tests bring one or
// the other to the front as the foreign application beside our own windows.
class TestWorkspace : public QObject
{
    Q_OBJECT

private:
    Workspace& m_workspace = Desktop::system().workspace;
    TextTargetApp m_qt;
    TextTargetApp m_gtk;

private slots:
    // Qt Test runs this before the other tests and skips them all if it fails, so they can count
    // on both targets running.
    void initTestCase()
    {
        QVERIFY(m_qt.start(QStringLiteral(SCRIVLET_QT_TEXT_TARGET)));
        QVERIFY(m_gtk.start(QStringLiteral(SCRIVLET_SYSTEM_PYTHON), {QStringLiteral(SCRIVLET_GTK_TEXT_TARGET)}));
    }

    void frontApplicationOfAQtWindow()
    {
        QVERIFY(m_qt.bringToFront());
        // Read from the window instead of being written down here, so that the expected id and the
        // StartupWMClass below both follow the class the window really has.
        const QString windowClass = windowClassOf(m_qt.window());
        QVERIFY(!windowClass.isEmpty());

        // Without an installed entry the window class stands in for the id.
        std::optional<RunningApplication> front = m_workspace.frontApplication();
        QVERIFY(front);
        QCOMPARE(front->processId, m_qt.processId());
        QCOMPARE(front->window, m_qt.window());
        QCOMPARE(front->desktopEntryId, windowClass);
        QCOMPARE(m_workspace.windowTitle(front->window), std::optional(QStringLiteral("Scrivlet Qt target")));

        // StartupWMClass ties the entry to the window, whose id then changes from the class to the
        // entry's name. The Name[xx] line is there to be passed over in favour of the plain Name.
        installDesktopEntry(QStringLiteral("org.scrivlet.QtTextTarget"),
            "[Desktop Entry]\nType=Application\nName=Qt Text Target\nName[xx]=Other "
            "language\nExec=true\nStartupWMClass="
                + windowClass.toUtf8() + "\n");
        // Nothing is refreshed in between: an entry installed while the program runs has to count
        // at the next question.
        front = m_workspace.frontApplication();
        QVERIFY(front);
        QCOMPARE(front->desktopEntryId, QStringLiteral("org.scrivlet.QtTextTarget"));
        QCOMPARE(front->name, QStringLiteral("Qt Text Target"));
    }

    void gtkApplicationIdComesFirst()
    {
        // This entry has no StartupWMClass, so the match has to come from the application id. In
        // the file the name holds \s, the desktop entry escape for a space, which must be read as
        // one.
        installDesktopEntry(QStringLiteral("org.scrivlet.GtkTextTarget"),
            "[Desktop Entry]\nType=Application\nName=GTK\\sText Target\nExec=true\n");
        QVERIFY(m_gtk.bringToFront());
        const std::optional<RunningApplication> front = m_workspace.frontApplication();
        QVERIFY(front);
        QCOMPARE(front->processId, m_gtk.processId());
        QCOMPARE(front->desktopEntryId, QStringLiteral("org.scrivlet.GtkTextTarget"));
        QCOMPARE(front->name, QStringLiteral("GTK Text Target"));
    }

    void activationAndOwnWindows()
    {
        QWidget own;
        own.setWindowTitle(QStringLiteral("our own window"));
        own.show();
        QVERIFY(QTest::qWaitForWindowExposed(&own));

        RunningApplication ours = m_workspace.ownApplication();
        QCOMPARE(ours.processId, QCoreApplication::applicationPid());
        QCOMPARE(ours.desktopEntryId, QStringLiteral("com.vellumark.Scrivlet"));
        // Names the window to activate; the checks above concern only the process and the entry.
        ours.window = own.winId();
        m_workspace.activate(ours);
        // The window manager handles activation in its own time, so the check is repeated until it
        // holds or times out.
        QTRY_VERIFY(m_workspace.isOwnWindowInFront());

        QVERIFY(m_qt.bringToFront());
        QVERIFY(!m_workspace.isOwnWindowInFront());
        QVERIFY(!m_workspace.frontApplication()->isSameApplication(ours));
    }

    // A window of ours shown over the app the user types in, without taking the keyboard (as the
    // panels show), with another of our windows open: asked for with the time of the shortcut the
    // user pressed, it gets the keyboard.
    void anOwnWindowAskedForWithTheShortcutsTimeGetsTheKeyboard()
    {
        QWidget settings;
        settings.setWindowTitle(QStringLiteral("our settings"));
        settings.show();
        QVERIFY(QTest::qWaitForWindowExposed(&settings));
        QVERIFY(m_gtk.bringToFront());
        GlobalShortcuts& shortcuts = Desktop::system().shortcuts;
        // Key code 5 is G, as in the stored key codes.
        const GlobalShortcuts::Grab grab = shortcuts.grab(5, 0x1800, {0x53435644, 1}); // Ctrl+Alt+G
        QVERIFY(grab.handle);
        // The spy has to exist before the keys are sent, or it would miss the signal.
        QSignalSpy pressed(&shortcuts, &GlobalShortcuts::pressed);
        QProcess::execute(QStringLiteral("xdotool"),
            {QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("100"), QStringLiteral("shift"),
                QStringLiteral("shift"), QStringLiteral("ctrl+alt+g")});
        QTRY_COMPARE(pressed.count(), 1);
        shortcuts.ungrab(*grab.handle);
        // Read after the grab is given back, so the time of the press must outlast the grab.
        const std::optional<std::uint32_t> pressedAt = shortcuts.lastPressTime();
        QVERIFY(pressedAt);

        QWidget panel;
        // Without this attribute showing the panel would itself ask for the keyboard, and the
        // activation below would prove nothing.
        panel.setAttribute(Qt::WA_ShowWithoutActivating);
        panel.setWindowTitle(QStringLiteral("our panel"));
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        // The panel must start without the keyboard for the later check to be the work of
        // activateOwnWindow.
        QVERIFY(!m_workspace.hasKeyboard(panel.winId()));
        m_workspace.activateOwnWindow(panel.winId(), pressedAt);
        QTRY_VERIFY(m_workspace.hasKeyboard(panel.winId()));
        // The window manager names the active window after it has handed over the focus.
        QTRY_VERIFY(m_workspace.isOwnWindowInFront());
    }

    void pointerPosition()
    {
        // execute() waits for xdotool to end, so the move has been asked for before the position
        // is read.
        QProcess::execute(
            QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("100"), QStringLiteral("120")});
        QCOMPARE(m_workspace.pointerPosition(), std::optional(QPoint(100, 120)));
    }
};

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    // Building the test already calls Desktop::system() through a member initialiser, so the
    // application object has to come first.
    TestWorkspace test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_workspace_desktop.moc"
