/*
 * Tests how HotKeyCenter registers named key bindings, runs their actions and reports refusals,
 * against a fake shortcut service instead of a real desktop. Each test passes a batch of bindings
 * to the center, then reads the fake's record of attempted, live and dropped grabs. Presses go in
 * through the fake, or straight to the center when a test needs a stale or foreign identifier. The
 * bound actions append their names to one shared list, so its contents show which actions ran and
 * in what order.
 */
#include "fix/HotKeyCenter.h"
#include "platform/fake/FakeGlobalShortcuts.h"

#include <QTest>

using namespace scrivlet;

namespace {

const KeyCombo controlOptionG {5, 0x1800, QStringLiteral("G")};
const KeyCombo controlOptionK {40, 0x1800, QStringLiteral("K")};
const KeyCombo commandShiftP {35, 0x300, QStringLiteral("P")};

} // namespace

class TestHotKeyCenter : public QObject
{
    Q_OBJECT

private:
    // Made anew for every test function.
    struct Fixture
    {
        // Declared before the center, which is constructed from it. Members are destroyed in
        // reverse order, so the center goes first.
        FakeGlobalShortcuts shortcuts;
        HotKeyCenter center {shortcuts};
    };
    std::unique_ptr<Fixture> m_fixture;
    FakeGlobalShortcuts& shortcuts() { return m_fixture->shortcuts; }
    HotKeyCenter& center() { return m_fixture->center; }
    QStringList m_ran;

    HotKeyCenter::Binding binding(const QString& name, const KeyCombo& combo)
    {
        // The name is captured by value because the action runs long after this call has returned.
        return {name, combo, [this, name] { m_ran.append(name); }};
    }

    // Ids of all grabs asked for so far, in order, including those refused or since dropped.
    QList<std::uint32_t> attemptedIds()
    {
        QList<std::uint32_t> ids;
        for (const ShortcutIdentifier& attempt : shortcuts().grabAttempts())
            ids.append(attempt.id);
        return ids;
    }

private slots:
    void pressRunsTheBoundAction()
    {
        center().registerBindings({binding("fix", controlOptionG), binding("palette", commandShiftP)});
        QVERIFY(center().failures().isEmpty());
        QCOMPARE(shortcuts().liveGrabs().size(), 2);
        QCOMPARE(shortcuts().grabAttempts().constFirst().signature, 0x53435644u); // "SCVD"

        // Pressed in the opposite order to registration, so the result shows that the key picks
        // the action, not its place in the batch.
        QVERIFY(shortcuts().press(commandShiftP.keyCode, commandShiftP.modifierMask));
        QVERIFY(shortcuts().press(controlOptionG.keyCode, controlOptionG.modifierMask));
        QCOMPARE(m_ran, (QStringList {"palette", "fix"}));
    }

    void reRegisteringReplacesTheBatchWithNewIds()
    {
        const QList<HotKeyCenter::Binding> batch {
            binding("a", controlOptionG), binding("b", controlOptionK), binding("c", commandShiftP)};
        center().registerBindings(batch);
        // Copied now, because the next registration drops these grabs and their identifiers are
        // needed below.
        const QList<FakeGlobalShortcuts::LiveGrab> first = shortcuts().liveGrabs();
        center().registerBindings(batch);

        // Ids are not reused: the first batch took 1 to 3, the second 4 to 6.
        QCOMPARE(attemptedIds(), (QList<std::uint32_t> {1, 2, 3, 4, 5, 6}));
        QCOMPARE(shortcuts().liveGrabs().size(), 3);
        QCOMPARE(shortcuts().ungrabbed().size(), 3);
        // A press of the first batch's registration finds nothing to run.
        QCOMPARE(center().handlePress(first.constFirst().identifier), HotKeyCenter::PressOutcome::Handled);
        QVERIFY(m_ran.isEmpty());
        // In the second batch a, b and c have ids 4, 5 and 6, so 5 runs b.
        center().fire(5);
        QCOMPARE(m_ran, QStringList {"b"});
    }

    void duplicateCombinationInABatchIsInUse()
    {
        center().registerBindings({binding("fix", controlOptionG), binding("palette", controlOptionG)});
        // The second binding equals the first, so it is refused without asking the shortcut
        // service.
        QCOMPARE(shortcuts().grabAttempts().size(), 1);
        QCOMPARE(center().failures(),
            (QMap<QString, HotKeyCenter::RegistrationError> {{"palette", HotKeyCenter::RegistrationError::inUse()}}));
        QCOMPARE(center().failures().value("palette").message(),
            QStringLiteral("Another app is already using this shortcut."));
    }

    void sameKeysWithAnotherLabelAreAskedAndRefused()
    {
        // Only the label differs, which is enough for the center to ask the service; the refusal
        // then comes from there.
        const KeyCombo relabelled {controlOptionG.keyCode, controlOptionG.modifierMask, QStringLiteral("Key 5")};
        center().registerBindings({binding("fix", controlOptionG), binding("shorter", relabelled)});
        QCOMPARE(shortcuts().grabAttempts().size(), 2);
        QCOMPARE(center().failures().value("shorter"), HotKeyCenter::RegistrationError::inUse());
    }

    void otherRefusalsCarryTheStatus()
    {
        shortcuts().setStatus(controlOptionK.keyCode, controlOptionK.modifierMask, GlobalShortcuts::noSuchKeyStatus);
        // The refused binding comes first, so the grab of the second shows that the batch went on.
        center().registerBindings({binding("fix", controlOptionK), binding("palette", controlOptionG)});
        const HotKeyCenter::RegistrationError error = center().failures().value("fix");
        QCOMPARE(error, HotKeyCenter::RegistrationError::failed(2));
        QCOMPARE(error.message(), QStringLiteral("Linux couldn’t register this shortcut (error 2)."));
        // The refusal does not stop the batch.
        QCOMPARE(shortcuts().liveGrabs().size(), 1);
        QVERIFY(!center().failures().contains("palette"));
    }

    void laterBindingOfTheSameNameOverwritesItsFailure()
    {
        shortcuts().setStatus(controlOptionK.keyCode, controlOptionK.modifierMask, 11);
        // The first x fails with status 11, the second because fix already holds its keys.
        // Failures are kept by name, so only the later one remains.
        center().registerBindings(
            {binding("fix", controlOptionG), binding("x", controlOptionK), binding("x", controlOptionG)});
        QCOMPARE(center().failures().value("x"), HotKeyCenter::RegistrationError::inUse());
    }

    void errorsCompareByKindAndCode()
    {
        using Error = HotKeyCenter::RegistrationError;
        QVERIFY(Error::inUse() == Error::inUse());
        QVERIFY(Error::failed(3) == Error::failed(3));
        QVERIFY(!(Error::failed(3) == Error::failed(4)));
        // The kind counts as well as the code, even when the code is zero.
        QVERIFY(!(Error::failed(0) == Error::inUse()));
    }

    void unregisterAllRemovesEverythingAndTheFailures()
    {
        // Leaves one live grab and one failure, so that there is something of both to clear.
        center().registerBindings({binding("fix", controlOptionG), binding("palette", controlOptionG)});
        center().unregisterAll();
        QVERIFY(shortcuts().liveGrabs().isEmpty());
        QVERIFY(center().failures().isEmpty());
        QVERIFY(!shortcuts().press(controlOptionG.keyCode, controlOptionG.modifierMask));
    }

    void emptyBatchRemovesThePreviousOne()
    {
        center().registerBindings({binding("fix", controlOptionG)});
        center().registerBindings({});
        QVERIFY(shortcuts().liveGrabs().isEmpty());
        QVERIFY(center().failures().isEmpty());
    }

    void pressOfAnotherSignatureIsLeftAlone()
    {
        center().registerBindings({binding("fix", controlOptionG)});
        // The id is that of a live grab, so only the signature can make the center turn the press
        // down.
        const std::uint32_t id = shortcuts().liveGrabs().constFirst().identifier.id;
        QCOMPARE(center().handlePress({0x41424344, id}), HotKeyCenter::PressOutcome::NotHandled);
        QVERIFY(m_ran.isEmpty());
    }

    void actionMayRegisterTheShortcutsAgain()
    {
        // The action replaces the batch it belongs to while it is still running, so the center
        // must cope with its bindings changing during a call.
        center().registerBindings({{"fix", controlOptionG, [this] {
                                        m_ran.append("fix");
                                        center().registerBindings({binding("fix", controlOptionG)});
                                    }}});
        QVERIFY(shortcuts().press(controlOptionG.keyCode, controlOptionG.modifierMask));
        // Runs the binding made by the first press, which only records its name and registers
        // nothing.
        QVERIFY(shortcuts().press(controlOptionG.keyCode, controlOptionG.modifierMask));
        QCOMPARE(m_ran, (QStringList {"fix", "fix"}));
    }

    // Qt Test calls this before each test function. All of them run on the same object, so names
    // recorded by one would otherwise show up in the next.
    void init()
    {
        m_fixture = std::make_unique<Fixture>();
        m_ran.clear();
    }
};

// Needs no display, as the shortcuts are fake.
QTEST_GUILESS_MAIN(TestHotKeyCenter)
#include "test_hot_key_center.moc"
