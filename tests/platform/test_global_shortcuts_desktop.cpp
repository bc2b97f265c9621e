// Global shortcuts as real key grabs on the test desktop's X server.
#include "fix/HotKeyCenter.h"
#include "platform/Desktop.h"
#include "platform/ShortcutPresses.h"
#include "platform/StoredKeyCodes.h"
#include "platform/linux/XKeyboardMapping.h"
#include "platform/linux/XcbConnection.h"
#include "support/OtherXClient.h"

#include <QGuiApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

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
