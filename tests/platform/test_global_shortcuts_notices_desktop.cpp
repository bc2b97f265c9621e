// Global shortcuts on a real X server while it announces keyboards: a switch to another input
// device (the key map unchanged) sends no grab request, a layout switch moves only the grabs of
// shortcuts whose letter moved, and a shortcut pressed while the program follows the notice
// reaches the program, never the window that has the keyboard.
#include "platform/Desktop.h"
#include "platform/ShortcutPresses.h"
#include "platform/StoredKeyCodes.h"
#include "platform/linux/X11GlobalShortcuts.h"
#include "platform/linux/XKeyboardMapping.h"
#include "platform/linux/XcbConnection.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QProcess>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

#include <xcb/record.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>
#include <xcb/xinput.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>

using namespace scrivlet;

namespace {

constexpr std::uint32_t controlAlt = StoredKeyCodes::controlMask | StoredKeyCodes::altMask;
constexpr std::uint32_t signature = 0x53435644; // "SCVD"
constexpr std::uint32_t controlKeysym = 0xffe3;
constexpr std::uint32_t altKeysym = 0xffe9;
constexpr std::uint32_t shiftKeysym = 0xffe1;
constexpr std::uint32_t numLockKeysym = 0xff7f;
constexpr std::uint32_t scrollLockKeysym = 0xff14;
constexpr int generousTimeout = 10000;

const QStringList usLayout {QStringLiteral("us")};
const QStringList dvorakLayout {QStringLiteral("us"), QStringLiteral("-variant"), QStringLiteral("dvorak")};

NativeKey keyOf(std::uint32_t keysym)
{
    return XKeyboardMapping::current().keyFor(keysym).value_or(0);
}

void switchLayout(const QStringList& layout)
{
    QCOMPARE(QProcess::execute(QStringLiteral("setxkbmap"), layout), 0);
}

// How many grabs make one combination live whichever lock keys are on: one per combination of
// Caps Lock, Num Lock and Scroll Lock, as far as the modifier map gives them bits of their own.
int lockStates()
{
    const XKeyboardMapping mapping = XKeyboardMapping::current();
    QSet<std::uint16_t> locks {XCB_MOD_MASK_LOCK};
    for (const std::uint32_t keysym : {numLockKeysym, scrollLockKeysym}) {
        if (const std::uint16_t mask = mapping.modifierMaskOf(keysym))
            locks.insert(mask);
    }
    return 1 << locks.size();
}

QSet<NativeKey> keysOf(const QString& letters)
{
    QSet<NativeKey> keys;
    for (const QChar letter : letters)
        keys.insert(keyOf(letter.unicode()));
    return keys;
}

// Ctrl+Alt with each letter live as a global shortcut (its id the letter), until it goes.
class LetterShortcuts
{
public:
    explicit LetterShortcuts(const QString& letters)
    {
        for (const QChar letter : letters) {
            const GlobalShortcuts::Grab grab
                = m_shortcuts.grab(std::uint32_t(*StoredKeyCodes::keyCodeForKeySymbol(letter.unicode())), controlAlt,
                    {signature, letter.unicode()});
            if (grab.handle)
                m_handles.append(*grab.handle);
        }
    }
    ~LetterShortcuts()
    {
        for (const GlobalShortcuts::Handle handle : std::as_const(m_handles))
            m_shortcuts.ungrab(handle);
    }
    LetterShortcuts(const LetterShortcuts&) = delete;
    LetterShortcuts& operator=(const LetterShortcuts&) = delete;

    qsizetype count() const { return m_handles.size(); }

private:
    GlobalShortcuts& m_shortcuts = Desktop::system().shortcuts;
    QList<GlobalShortcuts::Handle> m_handles;
};

// Another X client that types through XTEST: as xdotool does (the server's XTEST keyboard), or as
// `device`, another keyboard of the core keyboard's.
class KeyPoster
{
public:
    explicit KeyPoster(std::optional<std::uint8_t> device = std::nullopt)
        : m_x(xcb_connect(nullptr, nullptr))
        , m_device(device)
    { }
    ~KeyPoster() { xcb_disconnect(m_x); }
    KeyPoster(const KeyPoster&) = delete;
    KeyPoster& operator=(const KeyPoster&) = delete;

    // Presses the keys in order and lets them go in reverse; by the time this returns the server
    // has delivered them.
    void press(const QList<NativeKey>& keys)
    {
        for (const NativeKey key : keys)
            post(key, true);
        for (auto key = keys.crbegin(); key != keys.crend(); ++key)
            post(*key, false);
        std::free(xcb_get_input_focus_reply(m_x, xcb_get_input_focus(m_x), nullptr));
    }

private:
    void post(NativeKey key, bool press)
    {
        std::uint8_t type = press ? XCB_KEY_PRESS : XCB_KEY_RELEASE;
        if (m_device) {
            // The input extension's device key events (DeviceKeyPress, DeviceKeyRelease).
            const xcb_query_extension_reply_t* input = xcb_get_extension_data(m_x, &xcb_input_id);
            type = input->first_event + (press ? 1 : 2);
        }
        xcb_test_fake_input(
            m_x, type, std::uint8_t(key), XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, m_device.value_or(0));
    }

    xcb_connection_t* m_x;
    std::optional<std::uint8_t> m_device;
};

// A keyboard of the core keyboard's other than the XTEST one xdotool types through: the X server's
// own (Xvfb's). Keys typed as it reach the same windows from another device, as a second
// keyboard's do, and the server announces a new keyboard at each switch between the two.
std::optional<std::uint8_t> secondKeyboard()
{
    xcb_connection_t* x = XcbConnection::connection();
    std::free(xcb_input_xi_query_version_reply(x, xcb_input_xi_query_version(x, 2, 2), nullptr));
    xcb_input_xi_query_device_reply_t* devices
        = xcb_input_xi_query_device_reply(x, xcb_input_xi_query_device(x, XCB_INPUT_DEVICE_ALL), nullptr);
    if (!devices)
        return std::nullopt;
    std::optional<std::uint8_t> found;
    for (auto device = xcb_input_xi_query_device_infos_iterator(devices); device.rem != 0;
         xcb_input_xi_device_info_next(&device)) {
        const QByteArray name(
            xcb_input_xi_device_info_name(device.data), xcb_input_xi_device_info_name_length(device.data));
        if (device.data->type == XCB_INPUT_DEVICE_TYPE_SLAVE_KEYBOARD && !name.contains("XTEST"))
            found = std::uint8_t(device.data->deviceid);
    }
    std::free(devices);
    return found;
}

// A window of another client that has the keyboard focus and notes the keys pressed in it.
class FocusedWindow
{
public:
    FocusedWindow()
        : m_x(xcb_connect(nullptr, nullptr))
        , m_window(xcb_generate_id(m_x))
    {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_x)).data;
        // Kept from the window manager, which would place the focus itself.
        const std::uint32_t values[] {1, XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_STRUCTURE_NOTIFY};
        xcb_create_window(m_x, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, 200, 200, 0,
            XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
        xcb_map_window(m_x, m_window);
        xcb_flush(m_x);
    }
    ~FocusedWindow() { xcb_disconnect(m_x); }
    FocusedWindow(const FocusedWindow&) = delete;
    FocusedWindow& operator=(const FocusedWindow&) = delete;

    // Gives the window the keyboard once it is on screen; false when it did not get it.
    bool takeFocus()
    {
        if (!QTest::qWaitFor([this] { return readEvents(), m_mapped; }, generousTimeout))
            return false;
        xcb_set_input_focus(m_x, XCB_INPUT_FOCUS_POINTER_ROOT, m_window, XCB_CURRENT_TIME);
        xcb_get_input_focus_reply_t* focus = xcb_get_input_focus_reply(m_x, xcb_get_input_focus(m_x), nullptr);
        const bool focused = focus && focus->focus == m_window;
        std::free(focus);
        return focused;
    }

    // The keys pressed in the window so far, in order.
    const QList<NativeKey>& presses()
    {
        readEvents();
        return m_presses;
    }

private:
    void readEvents()
    {
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_x)) {
            const std::uint8_t type = event->response_type & 0x7f;
            if (type == XCB_MAP_NOTIFY)
                m_mapped = true;
            else if (type == XCB_KEY_PRESS)
                m_presses.append(reinterpret_cast<xcb_key_press_event_t*>(event)->detail);
            std::free(event);
        }
    }

    xcb_connection_t* m_x;
    xcb_window_t m_window;
    bool m_mapped = false;
    QList<NativeKey> m_presses;
};

// Watches Qt's own connection, the program's: counts the server's keyboard notices and tells
// when the program has handled every event the server sent it so far.
class ProgramEvents final : public QAbstractNativeEventFilter
{
public:
    ProgramEvents()
        : m_xkbFirstEvent(XcbConnection::firstEventOf("XKEYBOARD"))
        , m_window(xcb_generate_id(XcbConnection::connection()))
    {
        xcb_create_window(XcbConnection::connection(), XCB_COPY_FROM_PARENT, m_window, XcbConnection::rootWindow(), 0,
            0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~ProgramEvents() override
    {
        QCoreApplication::instance()->removeNativeEventFilter(this);
        xcb_destroy_window(XcbConnection::connection(), m_window);
    }
    ProgramEvents(const ProgramEvents&) = delete;
    ProgramEvents& operator=(const ProgramEvents&) = delete;

    int notices() const { return m_notices; }

    // Sends the program a message of its own, which the server queues after every event it sent
    // before, and waits until the program has read it.
    bool catchUp()
    {
        xcb_client_message_event_t message {};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = m_window;
        message.data.data32[0] = ++m_sent;
        // No event mask: the event goes to the window's own client.
        xcb_send_event(
            XcbConnection::connection(), 0, m_window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
        xcb_flush(XcbConnection::connection());
        return QTest::qWaitFor([this] { return m_seen == m_sent; }, generousTimeout);
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
            const auto* ours = reinterpret_cast<const xcb_client_message_event_t*>(event);
            if (ours->window != m_window)
                return false;
            m_seen = ours->data.data32[0];
            return true;
        }
        if (!(event->response_type & 0x80) && XKeyboardMapping::announcesChange(*event, m_xkbFirstEvent))
            ++m_notices;
        return false;
    }

private:
    std::uint8_t m_xkbFirstEvent;
    xcb_window_t m_window;
    std::uint32_t m_sent = 0;
    std::uint32_t m_seen = 0;
    int m_notices = 0;
};

// The key grab requests the program sends (GrabKey and UngrabKey on Qt's connection), as the X
// server records them (RECORD extension) for connections of the test's own.
class GrabRequestRecord
{
public:
    GrabRequestRecord()
        : m_control(xcb_connect(nullptr, nullptr))
        , m_data(xcb_connect(nullptr, nullptr))
        , m_context(xcb_generate_id(m_control))
    {
        xcb_record_range_t ranges[2] {};
        ranges[0].core_requests = {grabKeyRequest, ungrabKeyRequest};
        // The marker `catchUp` sends.
        ranges[1].core_requests = {noOperationRequest, noOperationRequest};
        // Any resource id of a client names that client.
        const xcb_record_client_spec_t program = xcb_get_setup(XcbConnection::connection())->resource_id_base;
        xcb_generic_error_t* error = xcb_request_check(
            m_control, xcb_record_create_context_checked(m_control, m_context, 0, 1, 2, &program, ranges));
        if (error) {
            std::free(error);
            return;
        }
        m_enable = xcb_record_enable_context(m_data, m_context);
        xcb_flush(m_data);
    }
    ~GrabRequestRecord()
    {
        xcb_record_disable_context(m_control, m_context);
        xcb_record_free_context(m_control, m_context);
        xcb_flush(m_control);
        xcb_disconnect(m_data);
        xcb_disconnect(m_control);
    }
    GrabRequestRecord(const GrabRequestRecord&) = delete;
    GrabRequestRecord& operator=(const GrabRequestRecord&) = delete;

    // Waits until the server records; false when it does not.
    bool waitUntilRecording()
    {
        return m_enable.sequence != 0 && QTest::qWaitFor([this] { return readReplies(), m_started; }, generousTimeout);
    }
    int grabs() const { return m_grabs; }
    int ungrabs() const { return m_ungrabs; }
    void clear() { m_grabs = m_ungrabs = 0; }

    // Waits until every request the program has sent so far is recorded.
    bool catchUp()
    {
        xcb_no_operation(XcbConnection::connection());
        xcb_flush(XcbConnection::connection());
        ++m_markersSent;
        return QTest::qWaitFor(
            [this] {
                // The server hands over what it recorded when it next goes through its clients'
                // output, which a request of any client makes it do.
                std::free(xcb_get_input_focus_reply(m_control, xcb_get_input_focus(m_control), nullptr));
                readReplies();
                return m_markersSeen == m_markersSent;
            },
            generousTimeout);
    }

private:
    static constexpr std::uint8_t grabKeyRequest = 33;
    static constexpr std::uint8_t ungrabKeyRequest = 34;
    static constexpr std::uint8_t noOperationRequest = 127;
    static constexpr std::uint8_t fromClient = 1;
    static constexpr std::uint8_t startOfData = 4;

    void readReplies()
    {
        void* reply = nullptr;
        xcb_generic_error_t* error = nullptr;
        while (xcb_poll_for_reply(m_data, m_enable.sequence, &reply, &error) && reply) {
            const auto* record = static_cast<xcb_record_enable_context_reply_t*>(reply);
            if (record->category == startOfData)
                m_started = true;
            else if (record->category == fromClient)
                countRequests(xcb_record_enable_context_data(record), xcb_record_enable_context_data_length(record));
            std::free(reply);
            reply = nullptr;
        }
        std::free(error);
    }

    // The recorded requests follow each other whole: the major opcode, a byte, the length in
    // four-byte units (0: a big request, whose length follows).
    void countRequests(const std::uint8_t* data, int length)
    {
        for (int offset = 0; offset + 4 <= length;) {
            std::uint16_t units = 0;
            std::memcpy(&units, data + offset + 2, sizeof units);
            std::uint32_t size = units * 4u;
            if (units == 0 && offset + 8 <= length) {
                std::uint32_t bigUnits = 0;
                std::memcpy(&bigUnits, data + offset + 4, sizeof bigUnits);
                size = bigUnits * 4u;
            }
            const std::uint8_t opcode = data[offset];
            m_grabs += opcode == grabKeyRequest ? 1 : 0;
            m_ungrabs += opcode == ungrabKeyRequest ? 1 : 0;
            m_markersSeen += opcode == noOperationRequest ? 1 : 0;
            if (size == 0)
                break;
            offset += int(size);
        }
    }

    xcb_connection_t* m_control;
    xcb_connection_t* m_data;
    xcb_record_context_t m_context;
    xcb_record_enable_context_cookie_t m_enable {};
    bool m_started = false;
    int m_grabs = 0;
    int m_ungrabs = 0;
    int m_markersSent = 0;
    int m_markersSeen = 0;
};

} // namespace

class TestGlobalShortcutsNotices : public QObject
{
    Q_OBJECT

private:
    GlobalShortcuts& m_shortcuts = Desktop::system().shortcuts;
    std::optional<ProgramEvents> m_events;
    std::optional<KeyPoster> m_usual;
    std::optional<KeyPoster> m_second;

    // A keyboard notice: a key from the second keyboard after one from the usual (the device
    // switches, the key map stays), or a switch to `layout`. Returns once the program has
    // handled every notice it brought.
    void announceKeyboard(const QStringList& layout)
    {
        const int before = m_events->notices();
        if (layout.isEmpty()) {
            m_usual->press({keyOf(shiftKeysym)});
            QVERIFY(m_events->catchUp());
            const int beforeSwitch = m_events->notices();
            m_second->press({keyOf(shiftKeysym)});
            QVERIFY(m_events->catchUp());
            QVERIFY2(m_events->notices() > beforeSwitch, "the server announced no keyboard at the device switch");
        } else {
            switchLayout(layout);
            QVERIFY(m_events->catchUp());
        }
        QVERIFY(m_events->notices() > before);
    }

private slots:
    void initTestCase()
    {
        qRegisterMetaType<ShortcutIdentifier>();
        m_events.emplace();
        m_usual.emplace();
        const std::optional<std::uint8_t> second = secondKeyboard();
        QVERIFY(second);
        m_second.emplace(second);
    }

    void cleanup()
    {
        X11GlobalShortcuts::whileGrabsMoveForTests = nullptr;
        switchLayout(usLayout);
    }

    // Ten shortcuts live, the server announces a keyboard: the program grabs only the keys that
    // now type a shortcut's letter and releases only those that no longer do. A switch of
    // device leaves every letter where it was and costs no grab request at all.
    void noticesMoveOnlyTheGrabsOfMovedLetters_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("after"); // empty: a key from another device
        QTest::newRow("another device, same key map") << usLayout << QStringList {};
        QTest::newRow("US to Dvorak") << usLayout << dvorakLayout;
        QTest::newRow("Dvorak to US") << dvorakLayout << usLayout;
    }

    void noticesMoveOnlyTheGrabsOfMovedLetters()
    {
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        // 'a' and 'm' stay on their keys in Dvorak, the others move.
        const QString letters = QStringLiteral("amgkjlbcdf");
        switchLayout(before);
        QVERIFY(m_events->catchUp());
        GrabRequestRecord record;
        QVERIFY(record.waitUntilRecording());

        const LetterShortcuts shortcuts(letters);
        QCOMPARE(shortcuts.count(), letters.size());
        QVERIFY(record.catchUp());
        const int statesBefore = lockStates();
        QCOMPARE(record.grabs(), letters.size() * statesBefore);
        const QSet<NativeKey> keysBefore = keysOf(letters);

        record.clear();
        announceKeyboard(after);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(record.catchUp());
        const QSet<NativeKey> keysAfter = keysOf(letters);
        if (after.isEmpty())
            QCOMPARE(keysAfter, keysBefore);
        QCOMPARE(record.grabs(), (keysAfter - keysBefore).size() * lockStates());
        QCOMPARE(record.ungrabs(), (keysBefore - keysAfter).size() * statesBefore);

        // Each shortcut fires on the key of its letter, also where one letter's key is now
        // another's (Dvorak's J is on US C).
        QSignalSpy pressed(&m_shortcuts, &GlobalShortcuts::pressed);
        for (const QChar letter : letters)
            m_usual->press({keyOf(controlKeysym), keyOf(altKeysym), keyOf(letter.unicode())});
        // Presses arrive in order: once the last one is here, the others would have been too.
        QTRY_COMPARE_WITH_TIMEOUT(pressesOf(pressed, letters.back().unicode()), 1, generousTimeout);
        for (const QChar letter : letters)
            QCOMPARE(pressesOf(pressed, letter.unicode()), 1);
    }

    // A shortcut pressed while the program follows a keyboard notice (a switch of device, or of
    // layout, its letter staying or moving to another key) reaches the program; the window that
    // has the keyboard never gets it.
    void shortcutPressedWhileGrabsFollowReachesTheProgram_data()
    {
        QTest::addColumn<QStringList>("layout"); // empty: a key from another device
        QTest::addColumn<QChar>("letter");
        QTest::newRow("another device") << QStringList {} << QChar('a');
        QTest::newRow("Dvorak, the letter stays on its key") << dvorakLayout << QChar('a');
        QTest::newRow("Dvorak, the letter moves") << dvorakLayout << QChar('g');
    }

    void shortcutPressedWhileGrabsFollowReachesTheProgram()
    {
        QFETCH(QStringList, layout);
        QFETCH(QChar, letter);
        const LetterShortcuts shortcut {QString(letter)};
        QCOMPARE(shortcut.count(), 1);
        FocusedWindow window;
        QVERIFY(window.takeFocus());
        QSignalSpy pressed(&m_shortcuts, &GlobalShortcuts::pressed);
        // Once: a grabbed press holds the keys typed after it in the server until the program has
        // read it, so a second one would only come once the grabs are in place again.
        bool pressedWhileFollowing = false;
        X11GlobalShortcuts::whileGrabsMoveForTests = [&] {
            if (!std::exchange(pressedWhileFollowing, true))
                m_usual->press({keyOf(controlKeysym), keyOf(altKeysym), keyOf(letter.unicode())});
        };
        announceKeyboard(layout);
        X11GlobalShortcuts::whileGrabsMoveForTests = nullptr;
        QVERIFY(pressedWhileFollowing);

        // The window gets keys in order: once a key typed after the shortcut is there, the
        // shortcut's would be too.
        const NativeKey marker = keyOf('x');
        m_usual->press({marker});
        QTRY_VERIFY_WITH_TIMEOUT(window.presses().contains(marker), generousTimeout);
        const QList<NativeKey> reached = window.presses().mid(0, window.presses().indexOf(marker));
        QVERIFY2(!reached.contains(keyOf(letter.unicode())), "the focused window got the shortcut's key");
        QTRY_COMPARE_WITH_TIMEOUT(pressesOf(pressed, letter.unicode()), 1, generousTimeout);
    }
};

int main(int argc, char* argv[])
{
    QGuiApplication application(argc, argv);
    TestGlobalShortcutsNotices test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_global_shortcuts_notices_desktop.moc"
