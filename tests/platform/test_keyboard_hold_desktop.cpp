// The keyboard hold on a real X server, with an application in front: what is typed under the hold
// is kept from the application, in order, also the keys the server sent before the hold ended that
// are read only after it, and a discarded hold's keys go nowhere, not even those still on their
// way. The keyboard goes back to the application once the hold ends.
#include "platform/Desktop.h"
#include "platform/TextTargetApp.h"
#include "platform/linux/XKeyboardMapping.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

using namespace scrivlet;

namespace {

constexpr int generousTimeout = 30000;

// Types letters for real, through the X server, back to back from this program.
void type(const QString& letters)
{
    Keyboard& keyboard = Desktop::system().keyboard;
    for (const QChar letter : letters)
        keyboard.postKey(XKeyboardMapping::current().keyFor(letter.unicode()).value_or(0), 0);
}

QString textOf(const QList<HeldKey>& keys)
{
    QString text;
    for (const HeldKey& key : keys)
        text += key.text;
    return text;
}

} // namespace

class TestKeyboardHoldDesktop : public QObject
{
    Q_OBJECT

private:
    TextTargetApp m_app;
    KeyboardHold& m_hold = Desktop::system().keyboardHold;

private slots:
    void initTestCase() { QVERIFY(m_app.start(QStringLiteral(SCRIVLET_QT_TEXT_TARGET))); }

    void init()
    {
        QVERIFY(m_app.set(QStringLiteral("line"), QString()));
        m_hold.discard();
    }

    void keysTypedUnderTheHoldAreKeptFromTheApp_data()
    {
        QTest::addColumn<bool>("readAfterTheRelease");
        QTest::newRow("read while held") << false;
        QTest::newRow("read after the release") << true;
    }

    void keysTypedUnderTheHoldAreKeptFromTheApp()
    {
        QFETCH(bool, readAfterTheRelease);
        QVERIFY(m_hold.hold());
        QSignalSpy kept(&m_hold, &KeyboardHold::keyHeld);
        type(QStringLiteral("sho"));
        if (readAfterTheRelease) {
            // Given back before the event loop read a single one of them.
            m_hold.release();
            QTRY_COMPARE_WITH_TIMEOUT(kept.count(), 3, generousTimeout);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(kept.count(), 3, generousTimeout);
            m_hold.release();
        }
        QCOMPARE(textOf(m_hold.takeHeldKeys()), QStringLiteral("sho"));

        // The keyboard is the application's again, and it got nothing before.
        type(QStringLiteral("x"));
        QVERIFY(m_app.waitForText(QStringLiteral("line"), QStringLiteral("x")));
    }

    void aDiscardedHoldsKeysGoNowhere()
    {
        QVERIFY(m_hold.hold());
        type(QStringLiteral("sho"));
        m_hold.discard();
        type(QStringLiteral("x"));
        QVERIFY(m_app.waitForText(QStringLiteral("line"), QStringLiteral("x")));

        // A key kept by a hold taken afterwards comes alone: none of the discarded ones, which
        // reached us before it, joined.
        QSignalSpy kept(&m_hold, &KeyboardHold::keyHeld);
        QVERIFY(m_hold.holdOn());
        type(QStringLiteral("z"));
        QTRY_VERIFY_WITH_TIMEOUT(kept.count() >= 1, generousTimeout);
        m_hold.release();
        QCOMPARE(textOf(m_hold.takeHeldKeys()), QStringLiteral("z"));
    }
};

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    TestKeyboardHoldDesktop test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_keyboard_hold_desktop.moc"
