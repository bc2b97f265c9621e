// Global shortcuts as real key grabs on the test desktop's X server.
#include "fix/HotKeyCenter.h"
#include "platform/Desktop.h"
#include "platform/ShortcutPresses.h"
#include "platform/StoredKeyCodes.h"
#include "platform/linux/XKeyboardMapping.h"
#include "platform/linux/XcbConnection.h"
#include "support/OtherXClient.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>

using namespace scrivlet;
using scrivlet::testing::OtherXClient;

namespace {

constexpr std::uint32_t keyK = 0x28;
constexpr std::uint32_t keyJ = 0x26;
constexpr std::uint32_t keyL = 0x25;
constexpr std::uint32_t controlAlt = StoredKeyCodes::controlMask | StoredKeyCodes::altMask;
constexpr std::uint32_t signature = 0x53435644; // "SCVD"
constexpr std::uint32_t numLockKeysym = 0xff7f;
constexpr std::uint32_t capsLockKeysym = 0xffe5;

// Types keys as a user would (xdotool sends them through XTEST).
void type(const QString& keys)
{
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), keys});
}

// Whether a lock key is on: its modifier bit is set in the server's current state.
bool lockIsOn(std::uint32_t keysym)
{
    const std::uint16_t mask
        = keysym == capsLockKeysym ? XCB_MOD_MASK_LOCK : XKeyboardMapping::current().modifierMaskOf(keysym);
    xcb_connection_t* x = XcbConnection::connection();
    xcb_query_pointer_reply_t* pointer
        = xcb_query_pointer_reply(x, xcb_query_pointer(x, XcbConnection::rootWindow()), nullptr);
    const bool on = pointer && mask != 0 && (pointer->mask & mask);
    std::free(pointer);
    return on;
}

// The presses of one key as the X server reports them on the root window, where the shortcuts'
// grabs get them.
class PressesOnTheRoot : public QAbstractNativeEventFilter
{
public:
    explicit PressesOnTheRoot(std::uint8_t key)
        : m_key(key)
    {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~PressesOnTheRoot() override { QCoreApplication::instance()->removeNativeEventFilter(this); }

    int presses = 0;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_key_press_event_t*>(message);
        const std::uint8_t type = event->response_type & 0x7f;
        if (type == XCB_KEY_PRESS && event->detail == m_key && event->event == XcbConnection::rootWindow())
            ++presses;
        return false;
    }

private:
    std::uint8_t m_key;
};

// A registration ended when it goes out of scope, also when a check fails on the way.
class LiveGrab
{
public:
    LiveGrab(
        GlobalShortcuts& shortcuts, std::uint32_t keyCode, std::uint32_t modifierMask, ShortcutIdentifier identifier)
        : m_shortcuts(shortcuts)
        , m_grab(shortcuts.grab(keyCode, modifierMask, identifier))
    { }
    ~LiveGrab()
    {
        if (m_grab.handle)
            m_shortcuts.ungrab(*m_grab.handle);
    }
    bool isLive() const { return m_grab.handle.has_value(); }

private:
    GlobalShortcuts& m_shortcuts;
    GlobalShortcuts::Grab m_grab;
};

// Whether `window` heard a key come up.
class ReleaseHeard : public QObject
{
public:
    explicit ReleaseHeard(QWindow& window) { window.installEventFilter(this); }
    bool heard = false;
    bool eventFilter(QObject*, QEvent* event) override
    {
        heard = heard || event->type() == QEvent::KeyRelease;
        return false;
    }
};

} // namespace

class TestGlobalShortcuts : public QObject
{
    Q_OBJECT

private:
    GlobalShortcuts& m_shortcuts = Desktop::system().shortcuts;

private slots:
    void initTestCase() { qRegisterMetaType<ShortcutIdentifier>(); }

    void registeredCombinationFires()
    {
        QSignalSpy pressed(&m_shortcuts, &GlobalShortcuts::pressed);
        const GlobalShortcuts::Grab grab = m_shortcuts.grab(keyK, controlAlt, {signature, 1});
        QCOMPARE(grab.status, GlobalShortcuts::grabbedStatus);
        QVERIFY(grab.handle);

        type(QStringLiteral("ctrl+alt+k"));
        QTRY_COMPARE(pressesOf(pressed, 1), 1);
        QCOMPARE(pressed.constFirst().at(0).value<ShortcutIdentifier>(), (ShortcutIdentifier {signature, 1}));
        QCOMPARE(m_shortcuts.lastPressedKey(), XKeyboardMapping::current().keyFor('k'));
        // Alt without Control is another combination.
        type(QStringLiteral("alt+k"));
        m_shortcuts.ungrab(*grab.handle);
    }

    void firesWithNumLockAndCapsLockOn()
    {
        QSignalSpy pressed(&m_shortcuts, &GlobalShortcuts::pressed);
        const GlobalShortcuts::Grab grab = m_shortcuts.grab(keyK, controlAlt, {signature, 2});
        QVERIFY(grab.handle);
        type(QStringLiteral("Num_Lock"));
        type(QStringLiteral("Caps_Lock"));
        QVERIFY(lockIsOn(numLockKeysym));
        QVERIFY(lockIsOn(capsLockKeysym));

        type(QStringLiteral("ctrl+alt+k"));
        QTRY_COMPARE(pressesOf(pressed, 2), 1);

        type(QStringLiteral("Num_Lock"));
        type(QStringLiteral("Caps_Lock"));
        QVERIFY(!lockIsOn(capsLockKeysym));
        m_shortcuts.ungrab(*grab.handle);
    }

    void unregisteredCombinationNoLongerFires()
    {
        QSignalSpy pressed(&m_shortcuts, &GlobalShortcuts::pressed);
        const GlobalShortcuts::Grab k = m_shortcuts.grab(keyK, controlAlt, {signature, 3});
        const GlobalShortcuts::Grab j = m_shortcuts.grab(keyJ, controlAlt, {signature, 4});
        QVERIFY(k.handle && j.handle);
        m_shortcuts.ungrab(*k.handle);

        // Presses arrive in order: once J's is here, K's would have been too.
        type(QStringLiteral("ctrl+alt+k"));
        type(QStringLiteral("ctrl+alt+j"));
        QTRY_COMPARE(pressesOf(pressed, 4), 1);
        QCOMPARE(pressesOf(pressed, 3), 0);
        m_shortcuts.ungrab(*j.handle);
    }

    void combinationHeldByAnotherClientIsInUse()
    {
        const std::uint8_t key = std::uint8_t(*XKeyboardMapping::current().keyFor('l'));
        {
            OtherXClient other;
            QVERIFY(other.grab(key, StoredKeyCodes::xModifiersForMask(controlAlt)));
            const GlobalShortcuts::Grab refused = m_shortcuts.grab(keyL, controlAlt, {signature, 5});
            QCOMPARE(refused.status, GlobalShortcuts::inUseStatus);
            QVERIFY(!refused.handle);
        }
        // Free again once the server has seen the other client go. (Not in QTRY_VERIFY, which
        // evaluates once more after success: a second live registration that outlives the test.)
        GlobalShortcuts::Grab grab;
        QVERIFY(QTest::qWaitFor([&] {
            return (grab = m_shortcuts.grab(keyL, controlAlt, {signature, 5})).handle.has_value();
        }));
        QCOMPARE(grab.status, GlobalShortcuts::grabbedStatus);
        m_shortcuts.ungrab(*grab.handle);
    }

    void eventsSentByOtherXClientsAreNoPress()
    {
        QSignalSpy pressed(&m_shortcuts, &GlobalShortcuts::pressed);
        const GlobalShortcuts::Grab k = m_shortcuts.grab(keyK, controlAlt, {signature, 6});
        const GlobalShortcuts::Grab j = m_shortcuts.grab(keyJ, controlAlt, {signature, 7});
        QVERIFY(k.handle && j.handle);
        OtherXClient other;
        other.sendPress(
            std::uint8_t(*XKeyboardMapping::current().keyFor('k')), StoredKeyCodes::xModifiersForMask(controlAlt));
        type(QStringLiteral("ctrl+alt+j"));
        QTRY_COMPARE(pressesOf(pressed, 7), 1);
        QCOMPARE(pressesOf(pressed, 6), 0);
        m_shortcuts.ungrab(*k.handle);
        m_shortcuts.ungrab(*j.handle);
    }

    // The program's own center over the real grabs: a press runs the binding, also with the lock
    // keys on; after unregistering it does not; another client's combination is reported.
    void hotKeyCenterRunsBindingsAndReportsTakenOnes()
    {
        HotKeyCenter& center = HotKeyCenter::shared();
        const std::uint8_t keyOfL = std::uint8_t(*XKeyboardMapping::current().keyFor('l'));
        OtherXClient other;
        QVERIFY(other.grab(keyOfL, StoredKeyCodes::xModifiersForMask(controlAlt)));

        int fixes = 0;
        center.registerBindings({
            {QStringLiteral("fix"), {keyK, controlAlt, QStringLiteral("K")}, [&fixes] { ++fixes; }},
            {QStringLiteral("palette"), {keyL, controlAlt, QStringLiteral("L")}, [] {}},
        });
        QCOMPARE(center.failures().value(QStringLiteral("palette")), HotKeyCenter::RegistrationError::inUse());
        QCOMPARE(center.failures().value(QStringLiteral("palette")).message(),
            QStringLiteral("Another app is already using this shortcut."));
        QVERIFY(!center.failures().contains(QStringLiteral("fix")));

        type(QStringLiteral("ctrl+alt+k"));
        QTRY_COMPARE(fixes, 1);
        type(QStringLiteral("Num_Lock"));
        type(QStringLiteral("Caps_Lock"));
        type(QStringLiteral("ctrl+alt+k"));
        QTRY_COMPARE(fixes, 2);
        type(QStringLiteral("Num_Lock"));
        type(QStringLiteral("Caps_Lock"));

        center.unregisterAll();
        QSignalSpy pressed(&m_shortcuts, &GlobalShortcuts::pressed);
        const GlobalShortcuts::Grab j = m_shortcuts.grab(keyJ, controlAlt, {signature, 9});
        type(QStringLiteral("ctrl+alt+k"));
        type(QStringLiteral("ctrl+alt+j"));
        QTRY_COMPARE(pressesOf(pressed, 9), 1);
        QCOMPARE(fixes, 2);
        m_shortcuts.ungrab(*j.handle);
    }

    // With the program running, the user switches layouts: the shortcut moves to the key that
    // now types its letter, and the key it sat on before types another letter and runs nothing.
    void grabFollowsItsLetterAcrossLayoutSwitches_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QString>("oldKeysLetter");
        QTest::newRow("US to Dvorak") << QStringList {QStringLiteral(
            "us")} << QStringList {QStringLiteral("us"), QStringLiteral("-variant"), QStringLiteral("dvorak")}
                                      << QStringLiteral("i");
        QTest::newRow("Dvorak to US") << QStringList {QStringLiteral("us"), QStringLiteral("-variant"),
            QStringLiteral("dvorak")} << QStringList {QStringLiteral("us")}
                                      << QStringLiteral("u");
    }

    void grabFollowsItsLetterAcrossLayoutSwitches()
    {
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        QFETCH(QString, oldKeysLetter);
        constexpr std::uint32_t keyG = 0x05;
        // The mapping the program reads is refreshed by the same notices the grabs follow: once
        // it shows the new layout, the grabs have moved too.
        const auto switchLayout = [](const QStringList& arguments) {
            QCOMPARE(QProcess::execute(QStringLiteral("setxkbmap"), arguments), 0);
            QTRY_COMPARE(XKeyboardMapping::cached().keyFor('g'), XKeyboardMapping::current().keyFor('g'));
        };
        switchLayout(before);
        QSignalSpy pressed(&m_shortcuts, &GlobalShortcuts::pressed);
        const GlobalShortcuts::Grab grab = m_shortcuts.grab(keyG, controlAlt, {signature, 10});
        QVERIFY(grab.handle);
        const std::optional<NativeKey> oldKey = XKeyboardMapping::current().keyFor('g');

        switchLayout(after);
        QCOMPARE(XKeyboardMapping::current().keyFor(oldKeysLetter.at(0).unicode()), oldKey);
        // Presses arrive in order: once the new key's is here, the old key's would have been too.
        type(QStringLiteral("ctrl+alt+") + oldKeysLetter);
        type(QStringLiteral("ctrl+alt+g"));
        const std::optional<NativeKey> newKey = XKeyboardMapping::current().keyFor('g');
        QTRY_VERIFY(pressesOf(pressed, 10) > 0 && m_shortcuts.lastPressedKey() == newKey);
        QCOMPARE(pressesOf(pressed, 10), 1);

        m_shortcuts.ungrab(*grab.handle);
        switchLayout({QStringLiteral("us")});
    }

    // A shortcut's key held down repeats, and the shortcut fires once.
    void aHeldShortcutFiresOnce()
    {
        const std::uint8_t key = std::uint8_t(*XKeyboardMapping::current().keyFor('k'));
        PressesOnTheRoot events(key);
        QSignalSpy pressed(&m_shortcuts, &GlobalShortcuts::pressed);
        const LiveGrab k(m_shortcuts, keyK, controlAlt, {signature, 11});
        const LiveGrab j(m_shortcuts, keyJ, controlAlt, {signature, 13});
        QVERIFY(k.isLive() && j.isLive());
        QProcess::execute(QStringLiteral("xdotool"),
            {QStringLiteral("keydown"), QStringLiteral("ctrl+alt+k"), QStringLiteral("sleep"), QStringLiteral("1.5"),
                QStringLiteral("keyup"), QStringLiteral("ctrl+alt+k"), QStringLiteral("key"),
                QStringLiteral("ctrl+alt+j")});
        // Presses arrive in order: once J's is here, every one of K's has been.
        QTRY_COMPARE(pressesOf(pressed, 13), 1);
        QVERIFY2(events.presses > 1, "the key did not repeat");
        QCOMPARE(pressesOf(pressed, 11), 1);
    }

    // Let go and pressed again 0.3 s later, a shortcut fires again, wherever its release went: to
    // the shortcut's own grab, to a window of ours that took the keyboard before the key came up
    // (as the palette does), or to another client's window that had the keyboard by then.
    void aPressAfterTheKeyWasLetGoIsNoRepeat_data()
    {
        QTest::addColumn<QString>("releasedIn");
        QTest::newRow("the shortcut's grab") << QStringLiteral("grab");
        QTest::newRow("a window of ours") << QStringLiteral("ours");
        QTest::newRow("another client's window") << QStringLiteral("other");
    }

    void aPressAfterTheKeyWasLetGoIsNoRepeat()
    {
        QFETCH(QString, releasedIn);
        QWindow ours;
        ours.setFlag(Qt::BypassWindowManagerHint);
        ours.resize(8, 8);
        ours.show();
        QVERIFY(QTest::qWaitForWindowExposed(&ours));
        ReleaseHeard oursHeard(ours);
        OtherXClient other;
        QSignalSpy pressed(&m_shortcuts, &GlobalShortcuts::pressed);
        const LiveGrab grab(m_shortcuts, keyK, controlAlt, {signature, 12});
        QVERIFY(grab.isLive());
        // At the first press the keyboard moves on before the key comes up: the focus goes
        // elsewhere, and the shortcut's grab ends.
        bool moved = releasedIn == u"grab";
        QObject handler;
        connect(&m_shortcuts, &GlobalShortcuts::pressed, &handler, [&] {
            if (std::exchange(moved, true))
                return;
            xcb_connection_t* x = XcbConnection::connection();
            if (releasedIn == u"other")
                QVERIFY(other.takeFocus());
            else
                xcb_set_input_focus(x, XCB_INPUT_FOCUS_PARENT, xcb_window_t(ours.winId()), XCB_CURRENT_TIME);
            xcb_ungrab_keyboard(x, XCB_CURRENT_TIME);
            XcbConnection::sync();
        });
        // Held as a person holds a key. The first press holds the keyboard still until the
        // program has handled it, so the rest waits for that.
        QProcess::execute(QStringLiteral("xdotool"),
            {QStringLiteral("keydown"), QStringLiteral("ctrl+alt+k"), QStringLiteral("sleep"), QStringLiteral("0.1"),
                QStringLiteral("keyup"), QStringLiteral("ctrl+alt+k"), QStringLiteral("sleep"), QStringLiteral("0.2"),
                QStringLiteral("keydown"), QStringLiteral("ctrl+alt+k"), QStringLiteral("sleep"), QStringLiteral("0.1"),
                QStringLiteral("keyup"), QStringLiteral("ctrl+alt+k")});
        QTRY_COMPARE(pressesOf(pressed, 12), 2);
        if (releasedIn == u"ours")
            QVERIFY2(oursHeard.heard, "the release did not reach our window");
    }

    void keyCodeWithoutAKeyIsRefused()
    {
        // 0x0A is the ISO key left of 1, which the stored-code table leaves out.
        const GlobalShortcuts::Grab grab = m_shortcuts.grab(0x0A, controlAlt, {signature, 8});
        QCOMPARE(grab.status, GlobalShortcuts::noSuchKeyStatus);
        QVERIFY(!grab.handle);
    }
};

int main(int argc, char* argv[])
{
    QGuiApplication application(argc, argv);
    TestGlobalShortcuts test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_global_shortcuts_desktop.moc"
