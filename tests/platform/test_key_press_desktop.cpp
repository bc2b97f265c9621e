// Key presses typed on a real X server (through XTest) become the stored shortcut form, with the
// key read unshifted from the server's keyboard mapping.
#include "model/KeyCombo.h"
#include "platform/KeyPress.h"

#include <QApplication>
#include <QKeyEvent>
#include <QProcess>
#include <QTest>
#include <QWidget>

using namespace scrivlet;

namespace {

// Typed chords travel from xdotool through the X server and Qt into this focused window, which
// converts each completing key press with `keyPressFromEvent`; the test then passes the result to
// `KeyCombo::fromKeyPress` and compares it with the stored form.
class KeyRecorder : public QWidget
{
public:
    QList<KeyPress> presses;

protected:
    // Ctrl+Alt+G arrives as three presses, of which only the G is appended, so one chord gives one
    // entry.
    void keyPressEvent(QKeyEvent* event) override
    {
        // Modifier keys arrive on their own first; keep only the key that completes the chord.
        if (event->key() != Qt::Key_Control && event->key() != Qt::Key_Alt && event->key() != Qt::Key_Shift
            && event->key() != Qt::Key_Meta && event->key() != Qt::Key_Super_L)
            presses.append(keyPressFromEvent(*event));
    }
};

} // namespace

class TestKeyPressDesktop : public QObject
{
    Q_OBJECT

private:
    KeyRecorder m_window;

private slots:
    void initTestCase()
    {
        m_window.setWindowTitle(QStringLiteral("scrivlet-key-recorder"));
        m_window.resize(200, 100);
        m_window.show();
        m_window.activateWindow();
        // xdotool types into whichever window has the focus, so no chord may be sent before this
        // one is active.
        QVERIFY(QTest::qWaitForWindowActive(&m_window));
    }

    void typedChords_data()
    {
        QTest::addColumn<QString>("chord");
        QTest::addColumn<bool>("acceptable");
        QTest::addColumn<KeyCombo>("combo");
        // The modifier bits add up: 0x1800 is Control (0x1000) plus Alt (0x800), and 0x1200 below
        // is Control plus Shift (0x200).
        QTest::newRow("Ctrl+Alt+G") << "ctrl+alt+g" << true << KeyCombo {5, 0x1800, QStringLiteral("G")};
        QTest::newRow("Shift keeps the unshifted key")
            << "ctrl+shift+1" << true << KeyCombo {0x12, 0x1200, QStringLiteral("1")};
        QTest::newRow("Super+Space") << "super+space" << true << KeyCombo {49, 0x100, QStringLiteral("Space")};
        QTest::newRow("bare F5") << "F5" << true << KeyCombo {96, 0, QStringLiteral("F5")};
        // The window still records this press; the refusal comes from `fromKeyPress`, and the
        // empty combo is never compared.
        QTest::newRow("Shift+G is no shortcut") << "shift+g" << false << KeyCombo {};
    }

    void typedChords()
    {
        QFETCH(QString, chord);
        QFETCH(bool, acceptable);
        QFETCH(KeyCombo, combo);
        // All rows share the window, so a press left from the previous row would make the count 2.
        m_window.presses.clear();
        QCOMPARE(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), chord}), 0);
        // xdotool has exited by now, but its events still have to be handled by this program's
        // event loop, hence the retry. A failure returns here, before `first()` could meet an
        // empty list.
        QTRY_COMPARE(m_window.presses.size(), 1);
        const std::optional<KeyCombo> recorded = KeyCombo::fromKeyPress(m_window.presses.first());
        QCOMPARE(recorded.has_value(), acceptable);
        if (acceptable)
            QCOMPARE(*recorded, combo);
    }
};

QTEST_MAIN(TestKeyPressDesktop)
#include "test_key_press_desktop.moc"
