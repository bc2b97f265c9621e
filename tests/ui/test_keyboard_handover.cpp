// A window of ours taking the keyboard as it opens over another app: what the user types until the
// window has it is kept and then reaches the window, in order and through its shortcuts, never
// before the display server gives it the keyboard, and never after it is gone.
#include "platform/fake/FakeGlobalShortcuts.h"
#include "platform/fake/FakeKeyboardHold.h"
#include "platform/fake/FakeWorkspace.h"
#include "ui/KeyboardHandover.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QShortcut>
#include <QTest>
#include <QVBoxLayout>

using namespace scrivlet;

namespace {

HeldKey letter(char character)
{
    return {QChar::toUpper(char32_t(character)), Qt::NoModifier, QString(QChar(character))};
}

const HeldKey returnKey {Qt::Key_Return, Qt::NoModifier, QString()};

// A window with a text field that has the focus, and Return as a window shortcut (as the preview
// has it).
class Window : public QWidget
{
public:
    Window()
    {
        auto* layout = new QVBoxLayout(this);
        field = new QLineEdit(this);
        layout->addWidget(field);
        auto* returnShortcut = new QShortcut(QKeySequence(Qt::Key_Return), this);
        connect(returnShortcut, &QShortcut::activated, this, [this] { typedBeforeReturn.append(field->text()); });
        field->setFocus();
    }

    QLineEdit* field;
    // The field's text each time Return ran the shortcut.
    QStringList typedBeforeReturn;
};

} // namespace

class TestKeyboardHandover : public QObject
{
    Q_OBJECT

private:
    // Made afresh for each test.
    struct Fakes
    {
        FakeKeyboardHold hold;
        FakeWorkspace workspace;
        FakeGlobalShortcuts shortcuts;
    };
    std::unique_ptr<Fakes> m_fakes;
    std::unique_ptr<KeyboardHandover> m_handover;
    std::unique_ptr<Window> m_window;
    QWidget m_appInFront;

    // The window shown and handed over, after the user pressed a shortcut at `pressedAt`.
    void bringWindow(std::uint32_t pressedAt = 5000)
    {
        QVERIFY(m_fakes->shortcuts.grab(5, 0x1800, {1, 1}).handle);
        QVERIFY(m_fakes->shortcuts.press(5, 0x1800, 45, pressedAt));
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        // The app the user works in stays in front (the test platform activates whatever shows).
        m_appInFront.show();
        m_appInFront.activateWindow();
        QTRY_VERIFY(m_appInFront.isActiveWindow());
        m_handover->bring(m_window.get());
    }

private slots:
    void init()
    {
        m_fakes = std::make_unique<Fakes>();
        m_handover = std::make_unique<KeyboardHandover>(m_fakes->hold, m_fakes->workspace, m_fakes->shortcuts);
        m_window = std::make_unique<Window>();
    }

    void cleanup()
    {
        m_window.reset();
        m_handover.reset();
        m_fakes.reset();
    }

    // The window manager is asked with the time of the user's press, and the keyboard is held
    // until it answers.
    void theActivationCarriesTheShortcutsTime()
    {
        bringWindow(7321);
        QCOMPARE(m_fakes->workspace.ownActivations(),
            (QList<FakeWorkspace::OwnActivation> {{std::uint64_t(m_window->winId()), std::uint32_t(7321)}}));
        QVERIFY(m_fakes->hold.isHeld());
    }

    // Typed before the window had the keyboard, typed as it got it: everything arrives in order,
    // Return through the window's shortcut. Whether the server or Qt says so first, the keys wait
    // for both; Qt alone takes a window for active as soon as it asks for it.
    void keptKeysReachTheWindowOnceItHasTheKeyboard_data()
    {
        QTest::addColumn<bool>("serverFirst");
        QTest::newRow("the server first") << true;
        QTest::newRow("Qt first") << false;
    }

    void keptKeysReachTheWindowOnceItHasTheKeyboard()
    {
        QFETCH(bool, serverFirst);
        bringWindow();
        for (const HeldKey& key : {letter('s'), letter('h'), returnKey, letter('o')})
            m_fakes->hold.type(key);

        if (serverFirst) {
            m_fakes->hold.focus(m_window->winId());
            QVERIFY(m_fakes->hold.isHeld());
            m_window->activateWindow();
        } else {
            m_window->activateWindow();
            QTRY_VERIFY(m_window->isActiveWindow());
            QVERIFY(m_fakes->hold.isHeld());
            QCOMPARE(m_window->field->text(), QString());
            m_fakes->hold.focus(m_window->winId());
        }
        QTRY_VERIFY(!m_fakes->hold.isHeld());
        QCOMPARE(m_fakes->hold.releases, 1);
        QCOMPARE(m_window->typedBeforeReturn, QStringList {QStringLiteral("sh")});
        QCOMPARE(m_window->field->text(), QStringLiteral("sho"));

        // Typed under the hold, read after it ended: they follow.
        m_fakes->hold.typeLate(letter('r'));
        m_fakes->hold.typeLate(letter('t'));
        QCOMPARE(m_window->field->text(), QStringLiteral("short"));
    }

    // Another window of ours taking the keyboard is not this one taking it.
    void anotherWindowTakingTheKeyboardGetsNothing()
    {
        bringWindow();
        m_fakes->hold.type(letter('s'));
        QWidget other;
        other.show();
        m_fakes->hold.focus(other.winId());
        QVERIFY(m_fakes->hold.isHeld());
        QCOMPARE(m_window->field->text(), QString());
    }

    // Gone before it had the keyboard: the keyboard goes back, and what was typed for the window,
    // even what is still on its way, goes nowhere.
    void aWindowHiddenFirstGivesTheKeyboardBack()
    {
        bringWindow();
        m_fakes->hold.type(letter('s'));
        m_window->hide();
        QVERIFY(!m_fakes->hold.isHeld());
        m_fakes->hold.typeLate(letter('h'));
        QVERIFY(m_fakes->hold.takeHeldKeys().isEmpty());
    }

    // A window that has the keyboard already (a run shown in place of the last) holds nothing.
    void aWindowWithTheKeyboardHoldsNothing()
    {
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        m_fakes->workspace.keyboardWindow = m_window->winId();
        m_handover->bring(m_window.get());
        QCOMPARE(m_fakes->hold.holds, 0);
        QVERIFY(!m_fakes->hold.isHeld());
    }
};

QTEST_MAIN(TestKeyboardHandover)
#include "test_keyboard_handover.moc"
