#pragma once

// What the desktop tests and the apps check share to drive real programs: xdotool, the real
// toasts with a record of what they said, and a program that logs every byte a terminal sends it.
#include "app/DesktopFixFeedback.h"
#include "app/DesktopFixPanels.h"
#include "fix/FixCoordinator.h"
#include "fix/FixFeedback.h"
#include "fix/TextBridge.h"
#include "platform/Desktop.h"
#include "platform/EventSounds.h"
#include "platform/SleepInhibitor.h"
#include "platform/linux/XcbConnection.h"
#include "shell/AppState.h"
#include "ui/KeyboardHandover.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QMap>
#include <QMouseEvent>
#include <QProcess>
#include <QRect>
#include <QScreen>
#include <QStringList>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <cstdlib>
#include <memory>
#include <optional>

namespace scrivlet::test {

// Runs xdotool and gives what it printed.
inline QString xdotool(const QStringList& arguments, int timeout = 30000)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    process.waitForFinished(timeout);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// The windows xdotool finds for `criteria` ("--name", "STATE:" …), in its order, looked for again
// until there is one or `timeout` ends. While other windows come and go, `xdotool search` fails on
// one that vanished as it looked (BadWindow) and prints nothing, also with --sync.
inline QStringList searchWindows(const QStringList& criteria, int timeout = 30000)
{
    QStringList found;
    const bool any = QTest::qWaitFor(
        [&] {
            QProcess process;
            process.start(QStringLiteral("xdotool"), QStringList {QStringLiteral("search")} + criteria);
            process.waitForFinished(timeout);
            found = QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            return !found.isEmpty();
        },
        timeout);
    return any ? found : QStringList();
}

// Where a window is on the screen, as the X server has it; none when it is gone.
inline std::optional<QRect> windowGeometry(const QString& window)
{
    const QString shell = xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window});
    QMap<QString, int> values;
    for (const QString& line : shell.split(QLatin1Char('\n'))) {
        const QString name = line.section(QLatin1Char('='), 0, 0);
        bool ok = false;
        const int value = line.section(QLatin1Char('='), 1).toInt(&ok);
        if (ok)
            values.insert(name, value);
    }
    if (!values.contains(QStringLiteral("WIDTH")) || values.value(QStringLiteral("WIDTH")) <= 0)
        return std::nullopt;
    return QRect(values.value(QStringLiteral("X")), values.value(QStringLiteral("Y")),
        values.value(QStringLiteral("WIDTH")), values.value(QStringLiteral("HEIGHT")));
}

// "x,y w×h" of a window on the screen, or "nowhere".
inline QString describeFrame(const std::optional<QRect>& frame)
{
    return frame
        ? QStringLiteral("%1,%2 %3×%4").arg(frame->x()).arg(frame->y()).arg(frame->width()).arg(frame->height())
        : QStringLiteral("nowhere");
}

// Lets the program lay out what it changed, then waits until the display server has `panel`
// where the program put it, so that a click meant for a spot on it lands there; what went wrong,
// else nothing.
inline QString waitUntilShownInPlace(const QWidget& panel, int timeout = 30000)
{
    const QString window = QString::number(panel.winId());
    std::optional<QRect> shown;
    const bool inPlace = QTest::qWaitFor(
        [&] {
            // A layout Qt has yet to run would resize the panel, or move its controls, after the look.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            shown = windowGeometry(window);
            return shown == panel.geometry();
        },
        timeout);
    if (inPlace)
        return {};
    return QStringLiteral("the panel, put at %1, is at %2 on the screen")
        .arg(describeFrame(panel.geometry()), describeFrame(shown));
}

// Moves the pointer to a corner of the screen outside `window`, and waits until it is there: a
// panel placed by the pointer then opens away from the app, where no click meant for the app
// lands on it.
inline bool parkPointerAwayFrom(const QString& window)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const std::optional<QRect> frame = windowGeometry(window);
    constexpr int margin = 40;
    const QList<QPoint> corners {{screen.right() - margin, screen.bottom() - margin},
        {screen.left() + margin, screen.bottom() - margin}, {screen.right() - margin, screen.top() + margin}};
    QPoint spot = corners.first();
    for (const QPoint& corner : corners) {
        if (!frame || !frame->adjusted(-margin, -margin, margin, margin).contains(corner)) {
            spot = corner;
            break;
        }
    }
    xdotool(
        {QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(spot.x()), QString::number(spot.y())});
    return QTest::qWaitFor([&spot] { return QCursor::pos() == spot; }, 10000);
}

// Presses keys as a user would ("Tab", "ctrl+alt+j"), through XTEST.
inline void pressKeys(const QString& keys)
{
    xdotool({QStringLiteral("key"), keys});
}

// The window manager's process (openbox names it on the root window), if it is known.
inline std::optional<qint64> windowManagerProcess()
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_OPENBOX_PID")});
    xprop.waitForFinished(30000);
    const QString answer = QString::fromUtf8(xprop.readAllStandardOutput());
    bool isNumber = false;
    const qint64 process = answer.section(QLatin1Char('='), 1).trimmed().toLongLong(&isNumber);
    return isNumber && process > 0 ? std::optional(process) : std::nullopt;
}

// xdotool's arguments for pressing each of `keys` ("ctrl+alt+space", "Escape", "s") as a person
// does: held down for a tenth of a second, then `gap` seconds before the next.
inline QStringList heldKeys(const QStringList& keys, const QString& gap = QStringLiteral("0.05"))
{
    QStringList arguments;
    for (const QString& key : keys) {
        arguments << QStringLiteral("keydown") << key << QStringLiteral("sleep") << QStringLiteral("0.1")
                  << QStringLiteral("keyup") << key << QStringLiteral("sleep") << gap;
    }
    return arguments;
}

// The letters of `word` as keys for `heldKeys`.
inline QStringList lettersOf(const QString& word)
{
    QStringList letters;
    for (const QChar letter : word)
        letters.append(QString(letter));
    return letters;
}

// Types `text` character by character, through XTEST.
inline void typeText(const QString& text)
{
    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("15"), text});
}

// Puts the pointer on the middle of `widget` through XTEST; false when, after a while, something
// else is under it.
inline bool pointAt(QWidget* widget)
{
    const QPoint middle = widget->mapToGlobal(widget->rect().center());
    xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(middle.x()),
        QString::number(middle.y())});
    return QTest::qWaitFor(
        [&] {
            QWidget* under = QApplication::widgetAt(middle);
            return under && (under == widget || widget->isAncestorOf(under));
        },
        5000);
}

// The innermost window under the pointer, as the X server has it, named after `known` (window
// ids to names) or else its title; for a failure's message about a click that went elsewhere.
inline QString windowUnderThePointer(const QMap<WId, QString>& known = {})
{
    xcb_connection_t* connection = XcbConnection::connection();
    if (!connection)
        return QStringLiteral("unknown (no display)");
    xcb_window_t window = XcbConnection::rootWindow();
    for (int depth = 0; depth < 16; ++depth) {
        xcb_query_pointer_reply_t* reply
            = xcb_query_pointer_reply(connection, xcb_query_pointer(connection, window), nullptr);
        const xcb_window_t child = reply ? reply->child : xcb_window_t(XCB_WINDOW_NONE);
        std::free(reply);
        if (child == XCB_WINDOW_NONE)
            break;
        window = child;
    }
    if (known.contains(WId(window)))
        return known.value(WId(window));
    return QStringLiteral("window %1 “%2”")
        .arg(window)
        .arg(Desktop::system().workspace.windowTitle(window).value_or(QStringLiteral("untitled")));
}

// The name assistive technologies read for `widget`.
inline QString accessibleNameOf(QWidget* widget)
{
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    return accessible ? accessible->text(QAccessible::Name) : widget->accessibleName();
}

// Notes the left button's presses and releases that reach one window of this program, where
// they were on the screen, and the widget each press went to.
class ButtonWatch : public QObject
{
public:
    explicit ButtonWatch(QWindow* window)
        : m_window(window)
    {
        qApp->installEventFilter(this);
    }
    ~ButtonWatch() override { qApp->removeEventFilter(this); }

    int releases() const { return m_releases; }

    // "no press", or where each press was and which widget took it.
    QString pressesSeen() const
    {
        return m_presses.isEmpty() ? QStringLiteral("no press") : m_presses.join(QStringLiteral(", "));
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const bool button = event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease;
        const auto* mouse = static_cast<const QMouseEvent*>(event);
        if (!button || mouse->button() != Qt::LeftButton)
            return false;
        const QPoint at = mouse->globalPosition().toPoint();
        const QPoint inWindow = mouse->position().toPoint();
        if (watched == m_window && event->type() == QEvent::MouseButtonRelease)
            ++m_releases;
        else if (watched == m_window)
            m_presses.append(QStringLiteral("a press at %1,%2 (%3,%4 in the window, which Qt has at %5)")
                                 .arg(at.x())
                                 .arg(at.y())
                                 .arg(inWindow.x())
                                 .arg(inWindow.y())
                                 .arg(describeFrame(m_window->geometry())));
        else if (auto* widget = qobject_cast<QWidget*>(watched);
                 widget && event->type() == QEvent::MouseButtonPress && widget->window()->windowHandle() == m_window)
            m_presses.append(
                QStringLiteral("a press on %1 “%2”")
                    .arg(QString::fromLatin1(widget->metaObject()->className()), accessibleNameOf(widget)));
        return false;
    }

private:
    QWindow* m_window;
    QStringList m_presses;
    int m_releases = 0;
};

enum class WheelNotch { Down, Up };

// Notes the widgets the mouse wheel's events reach, and turns the wheel.
class WheelWatch : public QObject
{
public:
    WheelWatch() { qApp->installEventFilter(this); }

    // One notch where the pointer is, through XTEST; true once it has reached `widget` (and, the
    // event being handled at once, whatever took it has done so).
    bool turn(WheelNotch notch, QWidget* widget)
    {
        m_reached.clear();
        // First among the program's filters, so it sees the event before any that takes it.
        qApp->removeEventFilter(this);
        qApp->installEventFilter(this);
        xdotool({QStringLiteral("click"), notch == WheelNotch::Down ? QStringLiteral("5") : QStringLiteral("4")});
        return QTest::qWaitFor([&] { return m_reached.contains(widget); }, 5000);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Wheel)
            m_reached.append(watched);
        return false;
    }

private:
    QList<QObject*> m_reached;
};

// Puts the pointer on `picker` and turns the wheel a notch down, then a notch up; what went wrong
// for a pop-up the wheel must leave alone (the pointer or a notch did not reach it, it changed its
// entry or took the focus), else nothing.
inline QString turnWheelOverPopUp(QComboBox* picker)
{
    WheelWatch watch;
    if (!pointAt(picker))
        return QStringLiteral("the pointer is not over it");
    for (const WheelNotch notch : {WheelNotch::Down, WheelNotch::Up}) {
        const int entry = picker->currentIndex();
        const bool focused = picker->hasFocus();
        if (!watch.turn(notch, picker))
            return QStringLiteral("the wheel did not reach it");
        if (picker->currentIndex() != entry)
            return QStringLiteral("the wheel changed it to “%1”").arg(picker->currentText());
        if (picker->hasFocus() && !focused)
            return QStringLiteral("the wheel gave it the focus");
    }
    return {};
}

// Shows the real toasts and remembers them: their titles, and the last one that was no working
// notice as "title · detail".
class WatchedFeedback : public FixFeedback
{
public:
    void showToast(
        const ToastView& view, const std::optional<ScreenRect>& anchor, double duration, bool sticky) override
    {
        titles.append(view.title);
        if (view.style != Toast::Style::Working)
            last = view.title + (view.detail ? QStringLiteral(" · ") + *view.detail : QString());
        m_desktop.showToast(view, anchor, duration, sticky);
    }
    void hideToast() override { m_desktop.hideToast(); }
    void askForAccessibility(std::function<void(bool)> answered) override { answered(false); }
    void showSettings(SettingsPane) override { }

    QStringList titles;
    QString last;

private:
    DesktopFixFeedback m_desktop;
};

// The fix pipeline put together as the program does on the desktop, around a state and a feedback
// of the test's: the real panels, which take the keyboard through the desktop's handover, and the
// coordinator on the desktop's services, with its shortcuts registered.
struct DesktopFixPipeline
{
    std::unique_ptr<KeyboardHandover> handover;
    std::unique_ptr<DesktopFixPanels> panels;
    std::unique_ptr<FixCoordinator> coordinator;

    // The handover first, for a feedback that shows windows through it too.
    KeyboardHandover& makeHandover()
    {
        if (!handover)
            handover = std::make_unique<KeyboardHandover>(Desktop::system());
        return *handover;
    }

    // False when a shortcut could not be registered.
    bool start(AppState& state, FixFeedback& feedback)
    {
        Desktop& desktop = Desktop::system();
        panels = std::make_unique<DesktopFixPanels>(
            state.actions(), state.prefs(), [] { return std::nullopt; }, &makeHandover());
        coordinator = std::make_unique<FixCoordinator>(FixCoordinator::Services {state, TextBridge::shared(),
            desktop.workspace, desktop.clipboard, HotKeyCenter::shared(), feedback, *panels, EventSounds::system(),
            SleepInhibitor::system(), [&state](const EngineChoice& choice) { return state.makeEngine(choice); }});
        coordinator->registerShortcuts();
        return coordinator->shortcutFailures().isEmpty();
    }

    void stop()
    {
        HotKeyCenter::shared().unregisterAll();
        coordinator.reset();
    }
};

// A Python program for a terminal's foreground: `logger.py LOG LINE` prints LINE, then reads the
// terminal byte by byte in raw mode (so Ctrl+C arrives as 0x03 instead of ending it) and appends
// each byte's hex value on a line of its own to LOG. LOG.ready appears once it reads.
inline const QByteArray terminalByteLogger = R"(
import os, sys, tty
log = open(sys.argv[1], 'ab', buffering=0)
print(sys.argv[2], flush=True)
tty.setraw(0)
open(sys.argv[1] + '.ready', 'w').close()
while True:
    byte = os.read(0, 1)
    if not byte:
        break
    log.write(byte.hex().encode() + b'\n')
)";

} // namespace scrivlet::test
