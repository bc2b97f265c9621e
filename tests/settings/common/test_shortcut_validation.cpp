/*
 * Runs validateShortcut against a fake desktop whose answer to a grab is set by the test, so no X
 * server is asked. Each table row names a candidate, its owner, the desktop's answer, the expected
 * message and whether a trial grab may happen. The attempt count shows which rule decided: rules
 * about reserved keys and the program's own keys must answer before the desktop is tried. A
 * separate test switches an action off and checks that its combination still counts as taken.
 */
#include "model/ActionStore.h"
#include "model/Preferences.h"
#include "platform/StoredKeyCodes.h"
#include "settings/SettingsScene.h"
#include "settings/common/ShortcutValidation.h"

#include <QTest>

using namespace scrivlet;
using namespace scrivlet::testing;

// Lets QTest carry a KeyCombo in a data column; the macro has to stand outside any namespace,
// hence the qualified name.
Q_DECLARE_METATYPE(scrivlet::KeyCombo)

namespace {

using namespace StoredKeyCodes;

constexpr std::uint32_t ctrlAlt = controlMask | altMask;

KeyCombo combo(std::uint32_t keyCode, std::uint32_t modifiers, const char* label)
{
    return KeyCombo {keyCode, modifiers, QString::fromUtf8(label)};
}

const KeyCombo ctrlAltK = combo(40, ctrlAlt, "K");
const KeyCombo ctrlAltG = combo(5, ctrlAlt, "G"); // the fix action's default
const KeyCombo ctrlAltS = combo(1, ctrlAlt, "S"); // the shorter action's default
const KeyCombo ctrlAltSpace = combo(49, ctrlAlt, "Space"); // the palette's default

} // namespace

class ShortcutValidationTest : public QObject
{
    Q_OBJECT

private slots:
    // Values in a row go in by position, so they must follow the column order, and each type must
    // match its QFETCH.
    void refusesWithTheFirstRuleThatApplies_data()
    {
        QTest::addColumn<KeyCombo>("candidate");
        QTest::addColumn<QString>("owner");
        QTest::addColumn<std::int32_t>("desktopStatus"); // what a grab of the candidate answers
        QTest::addColumn<QString>("message"); // empty: accepted
        QTest::addColumn<bool>("trialGrab");

        const std::int32_t free = GlobalShortcuts::grabbedStatus;
        const QString reserved = QStringLiteral(" is used by every app. Try Ctrl+Alt with a letter.");
        // The desktop would grant these three, so a refusal without a trial can only come from the
        // reserved list.
        QTest::newRow("Ctrl+Q") << combo(12, controlMask, "Q") << "fix" << free << "Ctrl+Q" + reserved << false;
        QTest::newRow("Alt+Tab") << combo(48, altMask, "Tab") << "palette" << free << "Alt+Tab" + reserved << false;
        QTest::newRow("Super+Space") << combo(49, superMask, "Space") << "fix" << free << "Super+Space" + reserved
                                     << false;
        // The whole modifier mask counts: adding Shift to the reserved Ctrl+Q takes it past that
        // rule and on to the trial.
        QTest::newRow("Ctrl+Shift+Q is not reserved")
            << combo(12, controlMask | shiftMask, "Q") << "fix" << free << QString() << true;
        QTest::newRow("free on the desktop") << ctrlAltK << "fix" << free << QString() << true;
        QTest::newRow("held by another program") << ctrlAltK << "fix" << GlobalShortcuts::inUseStatus
                                                 << QStringLiteral("Another app is already using Ctrl+Alt+K.") << true;
        QTest::newRow("any other refusal") << ctrlAltK << "palette" << GlobalShortcuts::noSuchKeyStatus
                                           << QStringLiteral("Another app is already using Ctrl+Alt+K.") << true;
        // In use here stands for the program's own grab. If the trial ran first, the message would
        // wrongly blame another app.
        QTest::newRow("the palette's keys for an action")
            << ctrlAltSpace << "fix" << GlobalShortcuts::inUseStatus
            << QStringLiteral("Ctrl+Alt+Space opens quick actions.") << false;
        // Keeping one's own combination is accepted untried, since a trial would meet the in-use
        // answer and refuse it.
        QTest::newRow("the palette's keys again")
            << ctrlAltSpace << "palette" << GlobalShortcuts::inUseStatus << QString() << false;
        QTest::newRow("an action's keys for the palette")
            << ctrlAltG << "palette" << free << QStringLiteral("Ctrl+Alt+G is used by Fix spelling & grammar.")
            << false;
        // Unlike the palette, an action may be given keys that another action has; validation
        // returns no message and makes no trial.
        QTest::newRow("an action's keys for another action") << ctrlAltG << "shorter" << free << QString() << false;
        QTest::newRow("an action's own keys") << ctrlAltG << "fix" << free << QString() << false;
    }

    void refusesWithTheFirstRuleThatApplies()
    {
        QFETCH(KeyCombo, candidate);
        QFETCH(QString, owner);
        QFETCH(std::int32_t, desktopStatus);
        QFETCH(QString, message);
        QFETCH(bool, trialGrab);
        SettingsScene scene;
        scene.fake.shortcuts.setStatus(candidate.keyCode, candidate.modifierMask, desktopStatus);

        const std::optional<QString> answer
            = validateShortcut(candidate, owner, scene.state.actions(), scene.state.prefs(), scene.fake.shortcuts);
        QCOMPARE(answer.value_or(QString()), message);
        // The line above treats no answer and an empty message alike; this one demands that
        // acceptance is nullopt.
        QCOMPARE(answer.has_value(), !message.isEmpty());
        // A trial is let go at once, under the program's signature and an id no binding uses.
        QCOMPARE(scene.fake.shortcuts.grabAttempts().size(), trialGrab ? 1 : 0);
        // first() needs a non-empty list, which the size check above has ensured by returning on
        // failure.
        if (trialGrab)
            QCOMPARE(
                scene.fake.shortcuts.grabAttempts().first(), (ShortcutIdentifier {HotKeyCenter::signature, 65535}));
        QVERIFY(scene.fake.shortcuts.liveGrabs().isEmpty());
    }

    void anActionThatIsOffStillHoldsItsKeys()
    {
        SettingsScene scene;
        WritingAction shorter = *scene.state.actions().action(QStringLiteral("shorter"));
        shorter.isEnabled = false;
        scene.state.actions().update(shorter);
        // With this status any trial would be refused, so the nullopt for "fix" below shows that
        // the desktop was not asked.
        scene.fake.shortcuts.setStatus(ctrlAltS.keyCode, ctrlAltS.modifierMask, GlobalShortcuts::inUseStatus);

        QCOMPARE(validateShortcut(ctrlAltS, QStringLiteral("palette"), scene.state.actions(), scene.state.prefs(),
                     scene.fake.shortcuts),
            QStringLiteral("Ctrl+Alt+S is used by Make it shorter."));
        QCOMPARE(validateShortcut(
                     ctrlAltS, QStringLiteral("fix"), scene.state.actions(), scene.state.prefs(), scene.fake.shortcuts),
            std::nullopt);
        QVERIFY(scene.fake.shortcuts.grabAttempts().isEmpty());
    }
};

QTEST_MAIN(ShortcutValidationTest)
#include "test_shortcut_validation.moc"
