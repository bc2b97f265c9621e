// The text bridge against real applications on a real desktop: a Qt and a GTK application on the
// accessibility bus, and the same two kept off it and a Tk one (never on it), so that only the
// clipboard reaches their text.
// Whatever the path, the user's clipboard (text, HTML and an image) is theirs again afterwards.
#include "fix/HotKeyCenter.h"
#include "fix/TextBridgeScene.h"
#include "platform/TextTargetApp.h"
#include "platform/linux/XcbConnection.h"
#include "ui/ScreenGeometry.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QJsonObject>
#include <QTest>

#include <cstring>

using namespace scrivlet;
using namespace scrivlet::testing;

namespace {

const QString sample = QStringLiteral("Fix teh text");
const KeyCombo controlAltG {5, 0x1800, QStringLiteral("G")};

QMap<QString, QByteArray> usersClipboard()
{
    return {
        {QStringLiteral("text/plain"), QStringLiteral("the user’s own text").toUtf8()},
        {QStringLiteral("text/html"), QByteArrayLiteral("<p>the <b>user’s</b> own text</p>")},
        {QStringLiteral("image/png"), TextTargetApp::smallPng()},
    };
}

// Keeps the display server's word of a new clipboard owner among the windows of `window`'s client
// from this program while it lives: Qt, and the clipboard's count of changes, hear nothing of it.
class ClipboardWordHeldBack final : public QAbstractNativeEventFilter
{
public:
    explicit ClipboardWordHeldBack(std::uint64_t window)
        : m_window(xcb_window_t(window))
        , m_xfixesEvents(XcbConnection::firstEventOf("XFIXES"))
    {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~ClipboardWordHeldBack() override { QCoreApplication::instance()->removeNativeEventFilter(this); }

    // How many words were held back.
    int count() const { return m_count; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if (eventType != "xcb_generic_event_t" || m_xfixesEvents == 0
            || (event->response_type & 0x7f) != m_xfixesEvents)
            return false;
        // An XFixes selection notification: the new owner at byte 8, the selection at byte 12.
        xcb_window_t owner = 0;
        xcb_atom_t selection = 0;
        std::memcpy(&owner, reinterpret_cast<const char*>(event) + 8, sizeof owner);
        std::memcpy(&selection, reinterpret_cast<const char*>(event) + 12, sizeof selection);
        if (selection != XcbConnection::atom("CLIPBOARD") || !XcbConnection::sameClient(owner, m_window))
            return false;
        ++m_count;
        return true;
    }

private:
    xcb_window_t m_window;
    std::uint8_t m_xfixesEvents;
    int m_count = 0;
};

// A copy from `window`; how many words of a new clipboard owner `heldBack` kept from this program
// until the copy was over.
QCoro::Task<> copyInto(std::optional<Expected<std::optional<QString>, CaptureError>>& copied, std::uint64_t window,
    const ClipboardWordHeldBack& heldBack, int& heldWhileCopying)
{
    Expected<std::optional<QString>, CaptureError> result
        = co_await TextBridge::shared().copyViaClipboard(window, CancelToken());
    heldWhileCopying = heldBack.count();
    copied = std::move(result);
}

} // namespace

class TestTextBridgeDesktop : public QObject
{
    Q_OBJECT

private:
    TextTargetApp m_qt;
    TextTargetApp m_gtk;
    TextTargetApp m_hiddenQt;
    TextTargetApp m_hiddenGtk;
    TextTargetApp m_tk;

    TextTargetApp& target(const QString& name)
    {
        if (name == u"Qt")
            return m_qt;
        if (name == u"GTK")
            return m_gtk;
        if (name == u"Tk")
            return m_tk;
        return name == u"Qt off the bus" ? m_hiddenQt : m_hiddenGtk;
    }

    // What the capture started by the latest press of the shortcut answered.
    CaptureResult m_pressed;
    bool m_pressTakesWholeField = false;
    // Whether the press holds the keyboard, as the palette's does.
    bool m_pressHoldsTheKeyboard = false;

    // What the shortcut runs, as the fix coordinator does.
    void capturePressed()
    {
        if (m_pressHoldsTheKeyboard)
            TextBridge::shared().holdKeyboard();
        captureInto(m_pressed, TextBridge::shared(), m_pressTakesWholeField);
    }

    // Presses Ctrl+Alt+G as a user does, holding the keys a moment, and waits for the capture
    // the press started. The event loop runs meanwhile: the press is handled while the keys are
    // still down, as it is when a person types it.
    CaptureResult captureWithTheShortcut(bool allowWholeField)
    {
        m_pressed.reset();
        m_pressTakesWholeField = allowWholeField;
        QProcess press;
        press.start(QStringLiteral("xdotool"),
            {QStringLiteral("keydown"), QStringLiteral("ctrl+alt+g"), QStringLiteral("sleep"), QStringLiteral("0.05"),
                QStringLiteral("keyup"), QStringLiteral("ctrl+alt+g")});
        QDeadlineTimer deadline(generousTimeout);
        while ((!m_pressed || press.state() != QProcess::NotRunning) && !deadline.hasExpired())
            QTest::qWait(5);
        Desktop::system().keyboardHold.release();
        return m_pressed;
    }

    // The user's clipboard is owned by another application: the hidden Qt one.
    TextTargetApp& clipboardOwner() { return m_hiddenQt; }

    void toolkits()
    {
        QTest::addColumn<QString>("toolkit");
        QTest::newRow("Qt") << QStringLiteral("Qt");
        QTest::newRow("GTK") << QStringLiteral("GTK");
    }

    void giveUserTheClipboard()
    {
        QVERIFY(clipboardOwner().setClipboard(usersClipboard()));
        QTRY_COMPARE_WITH_TIMEOUT(
            Desktop::system().clipboard.text(), std::optional(QStringLiteral("the user’s own text")), generousTimeout);
    }

    // Every format of the user's clipboard, as another application reads it now.
    void verifyUsersClipboardIntact()
    {
        const std::optional<QJsonObject> reply = clipboardOwner().command({{"command", "clipboard-get"}});
        QVERIFY(reply);
        const QJsonObject seen = reply->value("formats").toObject();
        const QMap<QString, QByteArray> expected = usersClipboard();
        for (auto format = expected.begin(); format != expected.end(); ++format)
            QCOMPARE(QByteArray::fromBase64(seen.value(format.key()).toString().toLatin1()), format.value());
    }

    // Puts `text` in the target's field with [start, end) selected, and waits until the focus
    // there is known on the bus (for targets on it).
    bool prepare(const QString& name, const QString& field, const QString& text, int start, int end)
    {
        if (name.endsWith(u"off the bus") || name == u"Tk")
            return target(name).set(field, text, start, end);
        return target(name).setWithFocus(field, text, start, end, generousTimeout);
    }

    static CaptureResult capture(bool allowWholeField)
    {
        CaptureResult result;
        captureInto(result, TextBridge::shared(), allowWholeField);
        QDeadlineTimer deadline(generousTimeout);
        while (!result && !deadline.hasExpired())
            QTest::qWait(5);
        return result;
    }

    static ReplaceResult replace(const TextCapture& capture, const QString& text, bool preferAccessibility)
    {
        ReplaceResult result;
        replaceInto(result, TextBridge::shared(), capture, text, preferAccessibility);
        QDeadlineTimer deadline(generousTimeout);
        while (!result && !deadline.hasExpired())
            QTest::qWait(5);
        return result;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(switchAccessibilityOn(generousTimeout));
        QVERIFY(m_qt.start(QStringLiteral(SCRIVLET_QT_TEXT_TARGET)));
        QVERIFY(m_gtk.start(QStringLiteral(SCRIVLET_SYSTEM_PYTHON), {QStringLiteral(SCRIVLET_GTK_TEXT_TARGET)}));
        // Qt finds the accessibility bus through the session bus; GTK's bridge can be switched off.
        QVERIFY(m_hiddenQt.start(QStringLiteral("env"),
            {QStringLiteral("DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent"),
                QStringLiteral(SCRIVLET_QT_TEXT_TARGET)}));
        QVERIFY(m_hiddenGtk.start(QStringLiteral("env"),
            {QStringLiteral("NO_AT_BRIDGE=1"), QStringLiteral(SCRIVLET_SYSTEM_PYTHON),
                QStringLiteral(SCRIVLET_GTK_TEXT_TARGET)}));
        QVERIFY(m_tk.start(QStringLiteral(SCRIVLET_SYSTEM_PYTHON), {QStringLiteral(SCRIVLET_TK_TEXT_TARGET)}));

        HotKeyCenter::shared().registerBindings({{QStringLiteral("fix"), controlAltG, [this] { capturePressed(); }}});
        QVERIFY(HotKeyCenter::shared().failures().isEmpty());
    }

    void cleanupTestCase() { HotKeyCenter::shared().unregisterAll(); }

    void init() { giveUserTheClipboard(); }

    void cleanup() { verifyUsersClipboardIntact(); }

    void selectionIsReadThroughAccessibility_data() { toolkits(); }
    void selectionIsReadThroughAccessibility()
    {
        QFETCH(QString, toolkit);
        QVERIFY(prepare(toolkit, QStringLiteral("line"), sample, 4, 7));
        const CaptureResult result = capture(false);
        QVERIFY(result && result->hasValue());
        const TextCapture& captured = result->value();
        QCOMPARE(captured.source, TextCapture::Source::Accessibility);
        QCOMPARE(captured.text, QStringLiteral("teh"));
        QVERIFY(!captured.wholeField);
        QVERIFY(captured.element);
        QCOMPARE(captured.app->processId, target(toolkit).processId());
        QCOMPARE(captured.accessibleRange, std::optional(TextRange {4, 3}));
        QCOMPARE(captured.accessibleValue, std::optional(sample));
        // Panels go by the selection's own box as the app reports it: inside the field, narrower.
        const std::optional<QRect> box = captured.element->boundsForRange(TextRange {4, 3});
        const std::optional<QRect> frame = captured.element->frame();
        QVERIFY(box && frame);
        QVERIFY2(frame->contains(box->center()) && box->width() < frame->width(),
            qPrintable(QStringLiteral("selection %1,%2 %3×%4 in field %5,%6 %7×%8")
                           .arg(box->x())
                           .arg(box->y())
                           .arg(box->width())
                           .arg(box->height())
                           .arg(frame->x())
                           .arg(frame->y())
                           .arg(frame->width())
                           .arg(frame->height())));
        QCOMPARE(captured.anchorRect,
            std::optional(ScreenGeometry::fromQt(QRectF(*box), ScreenGeometry::primaryBottomInQt())));
    }

    void wholeFieldIsTakenWhenAllowed_data() { toolkits(); }
    void wholeFieldIsTakenWhenAllowed()
    {
        QFETCH(QString, toolkit);
        const QString text = QStringLiteral("first line\nsecond line");
        QVERIFY(prepare(toolkit, QStringLiteral("editor"), text, 3, 3));
        const CaptureResult refused = capture(false);
        QVERIFY(refused && !refused->hasValue());
        QCOMPARE(refused->error(), CaptureError::nothingSelected());

        const CaptureResult result = capture(true);
        QVERIFY(result && result->hasValue());
        QCOMPARE(result->value().source, TextCapture::Source::Accessibility);
        QVERIFY(result->value().wholeField);
        QCOMPARE(result->value().text, text);
    }

    void passwordFieldIsRefused_data() { toolkits(); }
    void passwordFieldIsRefused()
    {
        QFETCH(QString, toolkit);
        QVERIFY(prepare(toolkit, QStringLiteral("password"), QStringLiteral("hunter2"), 0, 7));
        const CaptureResult result = capture(true);
        QVERIFY(result && !result->hasValue());
        QCOMPARE(result->error(), CaptureError::secureField());
    }

    // The shortcut's grab takes the focus from the app's window while its key is down, and GTK
    // tells the bus so: press after press, the field is still found and read over the bus, never
    // by a copy.
    void theShortcutReadsTheFieldOverTheBusEveryTime_data()
    {
        QTest::addColumn<QString>("toolkit");
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("holdsTheKeyboard");
        QTest::newRow("GTK text view") << QStringLiteral("GTK") << QStringLiteral("editor") << false;
        QTest::newRow("GTK entry") << QStringLiteral("GTK") << QStringLiteral("line") << false;
        QTest::newRow("Qt text box") << QStringLiteral("Qt") << QStringLiteral("editor") << false;
        // The palette's shortcut keeps the focus away until the palette takes it.
        QTest::newRow("GTK text view, keyboard held") << QStringLiteral("GTK") << QStringLiteral("editor") << true;
    }

    void theShortcutReadsTheFieldOverTheBusEveryTime()
    {
        QFETCH(QString, toolkit);
        QFETCH(QString, field);
        QFETCH(bool, holdsTheKeyboard);
        m_pressHoldsTheKeyboard = holdsTheKeyboard;
        const auto noHold = qScopeGuard([this] { m_pressHoldsTheKeyboard = false; });
        constexpr int presses = 50;
        QStringList copied;
        for (int press = 1; press <= presses; ++press) {
            QVERIFY(prepare(toolkit, field, sample, 4, 7));
            const CaptureResult result = captureWithTheShortcut(false);
            QVERIFY2(result, qPrintable(QStringLiteral("press %1: no answer").arg(press)));
            QVERIFY2(result->hasValue(),
                qPrintable(QStringLiteral("press %1: %2")
                               .arg(press)
                               .arg(result->hasValue() ? QString() : result->error().message())));
            QCOMPARE(result->value().text, QStringLiteral("teh"));
            if (result->value().source != TextCapture::Source::Accessibility)
                copied.append(QString::number(press));
        }
        QVERIFY2(copied.isEmpty(),
            qPrintable(QStringLiteral("%1 of %2 presses read by a copy: %3")
                           .arg(copied.size())
                           .arg(presses)
                           .arg(copied.join(QStringLiteral(", ")))));
    }

    // Whatever the grab does to the focus, a password field is known as one and gets no key: no
    // Ctrl+C that could copy it.
    void aPasswordFieldNeverGetsAKey()
    {
        constexpr int presses = 20;
        QVERIFY(m_gtk.keys());
        int refused = 0;
        for (int press = 1; press <= presses; ++press) {
            QVERIFY(prepare(QStringLiteral("GTK"), QStringLiteral("password"), QStringLiteral("hunter2"), 0, 7));
            const CaptureResult result = captureWithTheShortcut(true);
            QVERIFY(result);
            refused += !result->hasValue() && result->error() == CaptureError::secureField() ? 1 : 0;
        }
        const std::optional<QJsonArray> keys = m_gtk.keys();
        QVERIFY(keys);
        QCOMPARE(QJsonDocument(*keys).toJson(QJsonDocument::Compact), QByteArray("[]"));
        QCOMPARE(refused, presses);
        QCOMPARE(m_gtk.text(QStringLiteral("password")), std::optional(QStringLiteral("hunter2")));
    }

    void appOffTheBusIsReadByCopying_data()
    {
        QTest::addColumn<QString>("toolkit");
        QTest::newRow("Qt") << QStringLiteral("Qt off the bus");
        QTest::newRow("GTK") << QStringLiteral("GTK off the bus");
        // Its paste inserts at the cursor and keeps the selection.
        QTest::newRow("Tk") << QStringLiteral("Tk");
    }

    void appOffTheBusIsReadByCopying()
    {
        QFETCH(QString, toolkit);
        QVERIFY(prepare(toolkit, QStringLiteral("line"), sample, 4, 7));
        const CaptureResult result = capture(false);
        QVERIFY(result);
        QVERIFY2(result->hasValue(), result->hasValue() ? "" : qPrintable(result->error().message()));
        const TextCapture& captured = result->value();
        QCOMPARE(captured.source, TextCapture::Source::Clipboard);
        QCOMPARE(captured.text, QStringLiteral("teh"));
        QCOMPARE(captured.element, nullptr);
        QCOMPARE(captured.app->window, target(toolkit).window());

        // And written back by pasting (Tk's selection, kept by its paste, is cut after it). The
        // field was never found, so no undo is promised: GTK 3's keeps none.
        QCOMPARE(replace(captured, QStringLiteral("the"), true), writtenWithoutUndo);
        QVERIFY(target(toolkit).waitForText(QStringLiteral("line"), QStringLiteral("Fix the text")));
    }

    // An app that answers the copy in time is read, even when this program hears of its answer
    // only once the time for it is up (on a busy machine the word of a copy Chromium made 0.12 s
    // after the key was handled after the half second, and the copy was undone unread).
    void aCopyMadeInTimeIsReadThoughHeardOfLate()
    {
        // The user's clipboard is the hidden Qt app's: the copy comes from another app.
        const QString toolkit = QStringLiteral("GTK off the bus");
        const std::uint64_t window = target(toolkit).window();
        // A busy app may answer only after the wait, which is another case (its copy is undone):
        // the copy is made again then.
        for (int attempt = 0; attempt < 5; ++attempt) {
            QVERIFY(prepare(toolkit, QStringLiteral("line"), sample, 4, 7));
            std::optional<Expected<std::optional<QString>, CaptureError>> copied;
            int heldWhileCopying = 0;
            {
                const ClipboardWordHeldBack heldBack(window);
                copyInto(copied, window, heldBack, heldWhileCopying);
                QTRY_VERIFY_WITH_TIMEOUT(copied, generousTimeout);
            }
            if (heldWhileCopying == 0) {
                giveUserTheClipboard();
                continue;
            }
            QVERIFY(copied->hasValue());
            QVERIFY2(copied->value() == std::optional(QStringLiteral("teh")),
                "the app's copy, made in time as the display server tells, was taken for no answer");
            return;
        }
        QFAIL("the app never answered Ctrl+C within the wait");
    }

    // Over the bus the text is written in two steps of the app's undo; a paste is one, except in
    // GTK 3's entries and text views, which keep no undo at all.
    void selectionIsReplaced_data()
    {
        QTest::addColumn<QString>("toolkit");
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("preferAccessibility");
        QTest::addColumn<bool>("undoable");
        QTest::newRow("Qt, through accessibility") << QStringLiteral("Qt") << QStringLiteral("line") << true << false;
        QTest::newRow("GTK, through accessibility") << QStringLiteral("GTK") << QStringLiteral("line") << true << false;
        QTest::newRow("Qt, by pasting") << QStringLiteral("Qt") << QStringLiteral("line") << false << true;
        QTest::newRow("Qt text box, by pasting") << QStringLiteral("Qt") << QStringLiteral("editor") << false << true;
        QTest::newRow("GTK, by pasting") << QStringLiteral("GTK") << QStringLiteral("line") << false << false;
        QTest::newRow("GTK text view, by pasting")
            << QStringLiteral("GTK") << QStringLiteral("editor") << false << false;
    }

    void selectionIsReplaced()
    {
        QFETCH(QString, toolkit);
        QFETCH(QString, field);
        QFETCH(bool, preferAccessibility);
        QFETCH(bool, undoable);
        QVERIFY(prepare(toolkit, field, sample, 4, 7));
        const CaptureResult result = capture(false);
        QVERIFY(result && result->hasValue());
        QCOMPARE(replace(result->value(), QStringLiteral("the ✓"), preferAccessibility),
            ReplaceResult(ReplaceOutcome::written(undoable)));
        QVERIFY(target(toolkit).waitForText(field, QStringLiteral("Fix the ✓ text")));
    }

    void wholeFieldReplacementThroughAccessibility_data() { toolkits(); }
    void wholeFieldReplacementThroughAccessibility()
    {
        QFETCH(QString, toolkit);
        QVERIFY(prepare(toolkit, QStringLiteral("editor"), QStringLiteral("teh whole\nfield"), 2, 2));
        const CaptureResult result = capture(true);
        QVERIFY(result && result->hasValue());
        QVERIFY(result->value().wholeField);
        QVERIFY(replace(result->value(), QStringLiteral("The whole field."), true));
        QVERIFY(target(toolkit).waitForText(QStringLiteral("editor"), QStringLiteral("The whole field.")));
    }
};

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    TestTextBridgeDesktop test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_text_bridge_desktop.moc"
