// Synthetic copy and paste into a real application, under more than one keyboard layout, with
// the user's clipboard (several formats) taken aside and put back.
#include "platform/Desktop.h"
#include "platform/TextTargetApp.h"
#include "platform/linux/QtClipboard.h"
#include "platform/linux/X11SelectionReader.h"
#include "platform/linux/XKeyboardMapping.h"

#include <QApplication>
#include <QClipboard>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdlib>

using namespace scrivlet;

namespace {

void setLayout(const QStringList& arguments)
{
    QCOMPARE(QProcess::execute(QStringLiteral("setxkbmap"), arguments), 0);
}

void xdotool(const QStringList& arguments)
{
    QProcess::execute(QStringLiteral("xdotool"), arguments);
}

// What another X client (xclip) reads from the clipboard in one format.
QByteArray readWithXclip(const QString& format)
{
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"),
        {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"),
            format});
    xclip.waitForFinished(10000);
    return xclip.readAllStandardOutput();
}

// Makes xclip the clipboard's owner, offering `data` in the one `format`. It stays in the
// background until another program takes the clipboard.
void offerWithXclip(const QString& format, const QByteArray& data)
{
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"),
        {QStringLiteral("-i"), QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"),
            format});
    xclip.write(data);
    xclip.closeWriteChannel();
    xclip.waitForFinished(10000);
}

// A text long enough that owners send it piece by piece (Qt above 256 KiB).
QString longText()
{
    QString text;
    for (int line = 0; text.size() < 1'200'000; ++line)
        text += QStringLiteral("Line %1: Größe 😀 über alles.\n").arg(line);
    return text;
}

// The user's clipboard before the fix: text, HTML and an image, owned by another application.
QMap<QString, QByteArray> userClipboard()
{
    return {
        {QStringLiteral("text/plain"), QStringLiteral("the user’s own text").toUtf8()},
        {QStringLiteral("text/html"), QByteArrayLiteral("<p>the <b>user’s</b> own text</p>")},
        {QStringLiteral("image/png"), TextTargetApp::smallPng()},
    };
}

// A window of another X client that has the keyboard and notes every key event it gets, and
// that client typing through XTEST as any program may. Auto-repeat is off meanwhile, so a key
// held on a slow machine gives no events beyond its press and release.
class KeyLoggingWindow
{
public:
    KeyLoggingWindow()
        : m_connection(xcb_connect(nullptr, nullptr))
    {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        m_window = xcb_generate_id(m_connection);
        const std::uint32_t values[] {1, XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE};
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, root, 0, 0, 40, 40, 0,
            XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
        xcb_map_window(m_connection, m_window);
        const std::uint32_t off = XCB_AUTO_REPEAT_MODE_OFF;
        xcb_change_keyboard_control(m_connection, XCB_KB_AUTO_REPEAT_MODE, &off);
    }

    ~KeyLoggingWindow()
    {
        const std::uint32_t on = XCB_AUTO_REPEAT_MODE_ON;
        xcb_change_keyboard_control(m_connection, XCB_KB_AUTO_REPEAT_MODE, &on);
        xcb_destroy_window(m_connection, m_window);
        xcb_disconnect(m_connection);
    }

    std::uint64_t id() const { return m_window; }

    // Whether the server gave the window the keyboard.
    bool takeFocus()
    {
        xcb_generic_error_t* error = xcb_request_check(m_connection,
            xcb_set_input_focus_checked(m_connection, XCB_INPUT_FOCUS_PARENT, m_window, XCB_CURRENT_TIME));
        std::free(error);
        return error == nullptr;
    }

    // A key pressed or released through XTEST, done by the server on return.
    void press(NativeKey key) { fake(XCB_KEY_PRESS, key); }
    void release(NativeKey key) { fake(XCB_KEY_RELEASE, key); }

    // The key events the window got so far, in order: "+54" a press of key 54, "-54" its release.
    QStringList events()
    {
        std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
            const std::uint8_t type = event->response_type & 0x7f;
            if (type == XCB_KEY_PRESS || type == XCB_KEY_RELEASE) {
                const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event);
                m_events.append(
                    (type == XCB_KEY_PRESS ? QStringLiteral("+") : QStringLiteral("-")) + QString::number(key->detail));
            }
            std::free(event);
        }
        return m_events;
    }

private:
    void fake(std::uint8_t type, NativeKey key)
    {
        xcb_test_fake_input(m_connection, type, std::uint8_t(key), XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
        std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }

    xcb_connection_t* m_connection;
    xcb_window_t m_window = XCB_WINDOW_NONE;
    QStringList m_events;
};

QString pressOf(NativeKey key)
{
    return QStringLiteral("+%1").arg(key);
}

QString releaseOf(NativeKey key)
{
    return QStringLiteral("-%1").arg(key);
}

} // namespace

class TestKeyboardClipboard : public QObject
{
    Q_OBJECT

private:
    TextTargetApp m_target;
    Desktop& m_desktop = Desktop::system();

    // The clipboard as the target application reads it.
    QMap<QString, QByteArray> clipboardSeenByTarget()
    {
        QMap<QString, QByteArray> formats;
        const std::optional<QJsonObject> reply = m_target.command({{"command", "clipboard-get"}});
        if (!reply)
            return formats;
        const QJsonObject listed = reply->value("formats").toObject();
        for (auto format = listed.begin(); format != listed.end(); ++format)
            formats.insert(format.key(), QByteArray::fromBase64(format.value().toString().toLatin1()));
        return formats;
    }

    // Whether the target reads every one of `formats` from the clipboard, each with its data. The
    // target notices a new owner a moment after the change, so callers ask again until it has.
    bool targetSees(const QMap<QString, QByteArray>& formats)
    {
        const QMap<QString, QByteArray> seen = clipboardSeenByTarget();
        for (auto format = formats.begin(); format != formats.end(); ++format) {
            if (seen.value(format.key()) != format.value())
                return false;
        }
        return !formats.isEmpty() || seen.isEmpty();
    }

    void giveTargetTheClipboard(const QMap<QString, QByteArray>& formats)
    {
        const std::uint64_t before = m_desktop.clipboard.changeCount();
        QVERIFY(m_target.setClipboard(formats));
        QTRY_VERIFY(m_desktop.clipboard.changeCount() != before);
        QTRY_COMPARE(m_desktop.clipboard.text(), std::optional(QStringLiteral("the user’s own text")));
    }

private slots:
    void initTestCase() { QVERIFY(m_target.start(QStringLiteral(SCRIVLET_QT_TEXT_TARGET))); }

    void cleanup() { setLayout({QStringLiteral("us")}); }

    void heldKeysAreSeen()
    {
        Keyboard& keyboard = m_desktop.keyboard;
        const NativeKey k = *XKeyboardMapping::current().keyFor('k');
        QVERIFY(!keyboard.isAnyHeld({k}));
        xdotool({QStringLiteral("keydown"), QStringLiteral("k")});
        QVERIFY(keyboard.isAnyHeld({k}));
        QVERIFY(!keyboard.isAnyHeld({}));
        xdotool({QStringLiteral("keyup"), QStringLiteral("k")});
        xdotool({QStringLiteral("keydown"), QStringLiteral("alt")});
        QVERIFY(keyboard.isAnyHeld({}));
        xdotool({QStringLiteral("keyup"), QStringLiteral("alt")});
        QVERIFY(!keyboard.isAnyHeld({k}));
    }

    void releasesAreHeardOnlyWhileWatched()
    {
        Keyboard& keyboard = m_desktop.keyboard;
        QSignalSpy released(&keyboard, &Keyboard::keyReleased);
        keyboard.watchReleases(true);
        xdotool({QStringLiteral("keydown"), QStringLiteral("shift")});
        xdotool({QStringLiteral("keyup"), QStringLiteral("shift")});
        QTRY_VERIFY(!released.isEmpty());
        keyboard.watchReleases(false);
        // The user's typing outside a wait is nobody's business.
        QTest::qWait(100);
        released.clear();
        xdotool({QStringLiteral("key"), QStringLiteral("shift")});
        QTest::qWait(300);
        QVERIFY(released.isEmpty());
    }

    void copyAndPasteRoundTrip_data()
    {
        QTest::addColumn<QStringList>("layout");
        QTest::addColumn<bool>("cMoves"); // whether C sits elsewhere than on a US keyboard
        QTest::newRow("us") << QStringList {QStringLiteral("us")} << false;
        QTest::newRow("de") << QStringList {QStringLiteral("de")} << false;
        QTest::newRow("dvorak") << QStringList {QStringLiteral("-layout"), QStringLiteral("us"),
            QStringLiteral("-variant"), QStringLiteral("dvorak")}
                                << true;
    }

    void copyAndPasteRoundTrip()
    {
        QFETCH(QStringList, layout);
        QFETCH(bool, cMoves);
        setLayout(layout);
        Keyboard& keyboard = m_desktop.keyboard;
        Clipboard& clipboard = m_desktop.clipboard;
        // The keyboard follows the switch once the server's announcement of it has come in.
        QTRY_COMPARE(keyboard.keyForLetter('c', UsKeyPositions::c) != UsKeyPositions::c, cMoves);
        const NativeKey c = keyboard.keyForLetter('c', UsKeyPositions::c);
        const NativeKey v = keyboard.keyForLetter('v', UsKeyPositions::v);

        giveTargetTheClipboard(userClipboard());
        const ClipboardSnapshot saved = clipboard.snapshot().value();
        QCOMPARE(saved.formats.size(), 3);

        // Copy the selection.
        QVERIFY(m_target.set(QStringLiteral("line"), QStringLiteral("copy me please"), 5, 7));
        const std::uint64_t beforeCopy = clipboard.changeCount();
        keyboard.postKey(c, std::uint8_t(KeyModifier::Control));
        QTRY_VERIFY(clipboard.changeCount() != beforeCopy);
        QTRY_COMPARE(clipboard.text(), std::optional(QStringLiteral("me")));

        // Paste over another selection; the target takes our text.
        QVERIFY(m_target.set(QStringLiteral("line"), QStringLiteral("copy me please"), 8, 14));
        QSignalSpy fetched(&clipboard, &Clipboard::transientTextFetched);
        clipboard.setTransientText(QStringLiteral("pasted ✓"));
        clipboard.markPasteKey();
        keyboard.postKey(v, std::uint8_t(KeyModifier::Control));
        QVERIFY(m_target.waitForText(QStringLiteral("line"), QStringLiteral("copy me pasted ✓")));
        QTRY_VERIFY(fetched.count() >= 1);

        // Every format of the user's clipboard is back.
        clipboard.restore(saved);
        QTRY_VERIFY(targetSees(userClipboard()));
    }

    void pastedTextIsMarkedTransientAndSecret()
    {
        m_desktop.clipboard.setTransientText(QStringLiteral("fixed text"));
        QTRY_VERIFY(targetSees({
            {QStringLiteral("text/plain"), QByteArrayLiteral("fixed text")},
            {QStringLiteral("x-kde-passwordManagerHint"), QByteArrayLiteral("secret")},
            {QStringLiteral("org.nspasteboard.TransientType"), QByteArray()},
            {QStringLiteral("org.nspasteboard.AutoGeneratedType"), QByteArray()},
        }));
        QVERIFY(clipboardSeenByTarget().contains(QStringLiteral("org.nspasteboard.TransientType")));
    }

    void pastedTextServesEveryReader()
    {
        Clipboard& clipboard = m_desktop.clipboard;
        const QString text = QStringLiteral("Größe 😀 ✓");
        QSignalSpy fetched(&clipboard, &Clipboard::transientTextFetched);
        clipboard.setTransientText(text);

        // This program's own reads answer at once and are no paste.
        QCOMPARE(clipboard.text(), std::optional(text));
        QCOMPARE(QGuiApplication::clipboard()->text(), text);
        const ClipboardSnapshot own = clipboard.snapshot().value();
        QVERIFY(own.formats.contains(ClipboardFormat {QStringLiteral("text/plain"), text.toUtf8()}));
        QTest::qWait(50);
        QVERIFY(fetched.isEmpty());

        // A program without the keyboard focus (a clipboard manager, here xclip) reads it, but
        // that is no paste either.
        QCOMPARE(readWithXclip(QStringLiteral("UTF8_STRING")), text.toUtf8());
        QCOMPARE(readWithXclip(QStringLiteral("text/plain;charset=utf-8")), text.toUtf8());
        const QByteArrayList targets = readWithXclip(QStringLiteral("TARGETS")).split('\n');
        for (const ClipboardFormat& marker : QtClipboard::transientMarkers())
            QVERIFY2(targets.contains(marker.mimeType.toUtf8()), qPrintable(marker.mimeType));
        QCOMPARE(readWithXclip(QStringLiteral("x-kde-passwordManagerHint")), QByteArrayLiteral("secret"));

        clipboard.setTransientText(QStringLiteral("café"));
        QCOMPARE(readWithXclip(QStringLiteral("STRING")), QByteArrayLiteral("caf\xe9"));
        QTest::qWait(50);
        QVERIFY(fetched.isEmpty());

        // The app in front does paste.
        QVERIFY(m_target.set(QStringLiteral("line"), QStringLiteral("paste here: "), 12, 12));
        clipboard.markPasteKey();
        m_desktop.keyboard.postKey(
            m_desktop.keyboard.keyForLetter('v', UsKeyPositions::v), std::uint8_t(KeyModifier::Control));
        QVERIFY(m_target.waitForText(QStringLiteral("line"), QStringLiteral("paste here: café")));
        QTRY_VERIFY(!fetched.isEmpty());
    }

    void changesAreCountedOnce()
    {
        Clipboard& clipboard = m_desktop.clipboard;
        const std::uint64_t before = clipboard.changeCount();
        clipboard.setTransientText(QStringLiteral("ours"));
        QCOMPARE(clipboard.changeCount(), before + 1);
        // The display server's word of our own offer comes later and is not a second change.
        QTest::qWait(200);
        QCOMPARE(clipboard.changeCount(), before + 1);

        // Another program writing after it is a change, so a paste leaves its contents alone.
        giveTargetTheClipboard(userClipboard());
        QVERIFY(clipboard.changeCount() > before + 1);
        const std::uint64_t afterOthers = clipboard.changeCount();
        clipboard.restore(ClipboardSnapshot {{{QStringLiteral("text/plain"), QByteArrayLiteral("back")}}});
        QCOMPARE(clipboard.changeCount(), afterOthers + 1);
        QTest::qWait(200);
        QCOMPARE(clipboard.changeCount(), afterOthers + 1);
    }

    void writesRightAfterOurOfferLand()
    {
        // Qt stamps its writes with the time of the last event it handled (here: another
        // program's copy); our offer takes the clipboard at the server's time, which is later.
        giveTargetTheClipboard(userClipboard());
        Clipboard& clipboard = m_desktop.clipboard;
        const ClipboardSnapshot saved = clipboard.snapshot().value();
        clipboard.setTransientText(QStringLiteral("pasted"));
        clipboard.restore(saved);
        QTRY_VERIFY(targetSees(userClipboard()));
        clipboard.setTransientText(QStringLiteral("pasted"));
        clipboard.setText(QStringLiteral("the user’s to keep"));
        QTRY_VERIFY(targetSees({{QStringLiteral("text/plain"), QStringLiteral("the user’s to keep").toUtf8()}}));
        // Emptied whoever holds it, and written again at once.
        giveTargetTheClipboard(userClipboard());
        clipboard.clear();
        clipboard.setText(QStringLiteral("after emptying"));
        QTRY_VERIFY(targetSees({{QStringLiteral("text/plain"), QByteArrayLiteral("after emptying")}}));
        clipboard.clear();
        QTRY_VERIFY(targetSees({}));
    }

    void longTextsTravelBothWays()
    {
        Clipboard& clipboard = m_desktop.clipboard;
        const QString text = longText();
        // Owned by another program, read back whole: Qt sends it at once, xclip piece by piece.
        QVERIFY(m_target.setClipboard({{QStringLiteral("text/plain"), text.toUtf8()}}));
        QTRY_COMPARE(clipboard.text(), std::optional(text));
        offerWithXclip(QStringLiteral("UTF8_STRING"), (text + QStringLiteral("?")).toUtf8());
        QTRY_COMPARE(clipboard.text(), std::optional(text + QStringLiteral("?")));
        // Offered by us, taken by another program.
        clipboard.setTransientText(text + QStringLiteral("!"));
        QCOMPARE(readWithXclip(QStringLiteral("UTF8_STRING")), (text + QStringLiteral("!")).toUtf8());
    }

    // An answer past the reader's size limit is refused whole, never held in part.
    void answersPastTheSizeLimitAreRefused()
    {
        using Status = X11SelectionReader::Reply::Status;
        const QByteArray text = longText().toUtf8();
        offerWithXclip(QStringLiteral("UTF8_STRING"), text);
        X11SelectionReader reader;
        QTRY_COMPARE(reader.read("CLIPBOARD", "UTF8_STRING", std::chrono::seconds(5)).data, text);
        const X11SelectionReader::Reply refused
            = reader.read("CLIPBOARD", "UTF8_STRING", std::chrono::seconds(5), text.size() - 1);
        QCOMPARE(refused.status, Status::TooLarge);
        QVERIFY(refused.data.isEmpty());
    }

    void textOfferedOnlyAsLatin1IsRead()
    {
        // xclip offers the one format it is given and refuses the rest.
        offerWithXclip(QStringLiteral("STRING"), QByteArrayLiteral("caf\xe9 cr\xe8me"));
        QTRY_COMPARE(m_desktop.clipboard.text(), std::optional(QStringLiteral("café crème")));
    }

    void emptyClipboardComesBackEmpty()
    {
        Clipboard& clipboard = m_desktop.clipboard;
        clipboard.clear();
        const ClipboardSnapshot empty = clipboard.snapshot().value();
        QVERIFY(empty.isEmpty());
        clipboard.setText(QStringLiteral("in between"));
        QTRY_VERIFY(targetSees({{QStringLiteral("text/plain"), QByteArrayLiteral("in between")}}));
        clipboard.restore(empty);
        QTRY_VERIFY(targetSees({}));
    }

    // The owner keeps its first request for one format waiting (its whole event loop with it)
    // longer than one answer is waited for. The snapshot is whole or none: a stalled list of
    // formats, or a stalled first format, gives none. An owner that has handed over a format is
    // working, not stuck: the next may take longer, within the whole read's own limit.
    void aStalledOwnerGivesNoSnapshot_data()
    {
        QTest::addColumn<QString>("slow");
        QTest::addColumn<bool>("whole");
        QTest::newRow("the list of formats") << QStringLiteral("TARGETS") << false;
        QTest::newRow("the text, asked for first") << QStringLiteral("text/plain") << false;
        QTest::newRow("the image, after the text") << QStringLiteral("image/png") << true;
    }

    void aStalledOwnerGivesNoSnapshot()
    {
        QFETCH(QString, slow);
        QFETCH(bool, whole);
        const std::uint64_t before = m_desktop.clipboard.changeCount();
        QVERIFY(m_target.setClipboard(userClipboard(), {slow}));
        QTRY_VERIFY(m_desktop.clipboard.changeCount() != before);
        const Expected<ClipboardSnapshot, ClipboardReadFailure> saved = m_desktop.clipboard.snapshot();
        if (whole) {
            QVERIFY(saved.hasValue());
            QCOMPARE(saved->formats.size(), 3);
            return;
        }
        QVERIFY(!saved.hasValue());
        QVERIFY(saved.error() == ClipboardReadFailure::NoAnswer);
        // The owner wakes up; a later snapshot gets everything.
        const auto formatsTaken = [this] {
            const Expected<ClipboardSnapshot, ClipboardReadFailure> taken = m_desktop.clipboard.snapshot();
            return taken ? taken->formats.size() : -1;
        };
        QTRY_COMPARE_WITH_TIMEOUT(formatsTaken(), 3, 15000);
    }

    void changesByOthersAreCounted()
    {
        Clipboard& clipboard = m_desktop.clipboard;
        QSignalSpy changed(&clipboard, &Clipboard::changed);
        const std::uint64_t before = clipboard.changeCount();
        giveTargetTheClipboard(userClipboard());
        QVERIFY(clipboard.changeCount() > before);
        QVERIFY(!changed.isEmpty());
    }

    void aStrokeIsKeptBackWhileOneOfItsKeysIsDown_data()
    {
        QTest::addColumn<QString>("held");
        QTest::newRow("its key") << QStringLiteral("c");
        QTest::newRow("its modifier") << QStringLiteral("Control_L");
    }

    // Another program (or the user) holds down a key of the stroke as it is due. The display
    // server would drop the stroke's press of that key, and the window would get the stroke
    // without it: nothing is sent. Once the key is up, the stroke goes out whole.
    void aStrokeIsKeptBackWhileOneOfItsKeysIsDown()
    {
        QFETCH(QString, held);
        const XKeyboardMapping& mapping = XKeyboardMapping::current();
        const NativeKey c = *mapping.keyFor('c');
        const NativeKey control = *mapping.keyFor(0xffe3);
        const NativeKey heldKey = held == u"c" ? c : control;
        Keyboard& keyboard = m_desktop.keyboard;
        KeyLoggingWindow window;
        QVERIFY(window.takeFocus());
        window.press(heldKey);
        QCOMPARE(keyboard.postKeyTo(window.id(), c, std::uint8_t(KeyModifier::Control)), StrokeResult::KeyDown);
        window.release(heldKey);
        QCOMPARE(keyboard.postKeyTo(window.id(), c, std::uint8_t(KeyModifier::Control)), StrokeResult::Sent);
        const QStringList whole {pressOf(control), pressOf(c), releaseOf(c), releaseOf(control)};
        // Our strokes reach the window after the other program's key, in the server's order.
        QTRY_COMPARE(
            window.events().join(u' '), (QStringList({pressOf(heldKey), releaseOf(heldKey)}) + whole).join(u' '));
    }
};

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    TestKeyboardClipboard test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_keyboard_clipboard_desktop.moc"
