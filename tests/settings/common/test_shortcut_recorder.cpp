/*
 * Tests the ShortcutRecorder on its own: starting and stopping, what each kind of key does while
 * it records, and the shared count of active recorders. RecorderScene supplies a window, a
 * scripted validator and a beep counter; the tests press keys and then compare the recorder's
 * combination, message and signals. The count matters most, since `started` and `ended` fire only
 * when it leaves or returns to zero. A recorder must therefore give back its part exactly once,
 * whether it is stopped, hidden or deleted.
 */
#include "platform/StoredKeyCodes.h"
#include "settings/SettingsScene.h"
#include "settings/common/ShortcutRecorder.h"
#include "support/Screenshots.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QLabel>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace scrivlet;
using namespace scrivlet::testing;

// Lets the data table hold a combination and lets edited() read one back from a recorded signal.
Q_DECLARE_METATYPE(std::optional<scrivlet::KeyCombo>)

namespace {

using namespace StoredKeyCodes;

const QString noModifier = QStringLiteral("Use Ctrl, Alt, or Super with a key.");
const KeyCombo ctrlAltK {40, controlMask | altMask, QStringLiteral("K")};

// A recorder in a window of its own, with a validator that refuses what `refusals` names and
// records what it was asked.
struct RecorderScene : SettingsScene
{
    QMap<QString, QString> refusals; // display text → message
    // Includes refused combinations, because the validator appends before it looks for a refusal.
    QList<KeyCombo> offered;
    // Must stay above `window`, whose initializer uses it: members are initialized in the order of
    // their declaration. In reverse, the window is destroyed before the validator's data and
    // before the base scene with its `recording`.
    QWidget* holder = new QWidget();
    // The qualified name is needed because this member hides the scene's function of the same
    // name.
    std::unique_ptr<Themed> window = SettingsScene::window(holder, QSize(420, 120));

    // The callbacks capture `this`, so the scene has to stay where it is and outlive its
    // recorders. In the validator's result, a text is a refusal to display and nullopt accepts the
    // combination.
    ShortcutRecorder* add(const std::optional<KeyCombo>& combo = std::nullopt)
    {
        auto* recorder = new ShortcutRecorder(recording, QStringLiteral("Record shortcut"), [this](const KeyCombo& c) {
            offered.append(c);
            return refusals.contains(c.displayText()) ? std::optional(refusals.value(c.displayText())) : std::nullopt;
        });
        recorder->setBeep([this] { ++beeps; });
        recorder->setCombo(combo);
        // The first recorder creates the layout, and later ones are stacked below it.
        if (!holder->layout())
            new QVBoxLayout(holder);
        holder->layout()->addWidget(recorder);
        recorder->show();
        return recorder;
    }
};

// Returns the argument of the signal's emission number `index`. nullopt means that the combination
// was cleared, not that nothing was emitted, so callers check the spy's count first.
std::optional<KeyCombo> edited(const QSignalSpy& spy, int index = 0)
{
    return spy.at(index).at(0).value<std::optional<KeyCombo>>();
}

} // namespace

class ShortcutRecorderTest : public QObject
{
    Q_OBJECT

private slots:
    void aClickStartsAndStopsRecording()
    {
        RecorderScene scene;
        ShortcutRecorder* recorder = scene.add(ctrlAltK);
        QVERIFY(!recorder->removeButton()->isHidden());
        // The spoken name spells out "Control", where the display text has "Ctrl".
        QCOMPARE(recorder->mainButton()->accessibleName(), QStringLiteral("Shortcut Control Alt K"));

        QTest::mouseClick(recorder->mainButton(), Qt::LeftButton);
        QVERIFY(recorder->isRecording());
        QCOMPARE(scene.recording.activeCount(), 1);
        QVERIFY(recorder->removeButton()->isHidden());
        QCOMPARE(recorder->mainButton()->accessibleName(), QStringLiteral("Recording. Press the new shortcut."));

        // A second click cancels: the earlier combination is kept and the shortcuts are released.
        QTest::mouseClick(recorder->mainButton(), Qt::LeftButton);
        QVERIFY(!recorder->isRecording());
        QCOMPARE(scene.recording.activeCount(), 0);
        QCOMPARE(recorder->combo(), ctrlAltK);
    }

    void keysWhileRecording_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("stillRecording");
        QTest::addColumn<QString>("message"); // empty: none
        QTest::addColumn<int>("beeps");
        QTest::addColumn<bool>("edits");
        QTest::addColumn<std::optional<KeyCombo>>("combo"); // after the key

        const int none = Qt::NoModifier;
        // Equals the combination that the test gives the recorder at the start, so these rows
        // expect the key to leave it alone.
        const std::optional<KeyCombo> unchanged = ctrlAltK;
        QTest::newRow("a bare letter") << int(Qt::Key_J) << none << true << noModifier << 1 << false << unchanged;
        // Function keys are accepted without a modifier, which gives a mask of 0, while the bare
        // letter above is refused with a beep.
        QTest::newRow("a bare function key") << int(Qt::Key_F5) << none << false << QString() << 0 << true
                                             << std::optional(KeyCombo {96, 0, QStringLiteral("F5")});
        QTest::newRow("Shift+Backspace clears") << int(Qt::Key_Backspace) << int(Qt::ShiftModifier) << false
                                                << QString() << 0 << true << std::optional<KeyCombo>();
        QTest::newRow("Delete clears") << int(Qt::Key_Delete) << none << false << QString() << 0 << true
                                       << std::optional<KeyCombo>();
        // Ctrl turns Backspace from the clearing key into an ordinary key to record; Shift, two
        // rows up, doesn't.
        QTest::newRow("Ctrl+Backspace is a combination")
            << int(Qt::Key_Backspace) << int(Qt::ControlModifier) << false << QString() << 0 << true
            << std::optional(KeyCombo {51, controlMask, QStringLiteral("⌫")});
        // Unlike Backspace, Escape can't be recorded with Ctrl: it still ends the recording
        // without an edit.
        QTest::newRow("Ctrl+Escape stops")
            << int(Qt::Key_Escape) << int(Qt::ControlModifier) << false << QString() << 0 << false << unchanged;
        // Pressing a modifier is the beginning of a combination, so there is neither a beep nor a
        // message yet.
        QTest::newRow("Ctrl alone waits")
            << int(Qt::Key_Control) << int(Qt::ControlModifier) << true << QString() << 0 << false << unchanged;
        QTest::newRow("a refused combination")
            << int(Qt::Key_Q) << int(Qt::ControlModifier) << true
            << QStringLiteral("Ctrl+Q is used by every app. Try Ctrl+Alt with a letter.") << 1 << false << unchanged;
        QTest::newRow("an accepted combination")
            << int(Qt::Key_J) << int(Qt::ControlModifier | Qt::AltModifier) << false << QString() << 0 << true
            << std::optional(KeyCombo {38, controlMask | altMask, QStringLiteral("J")});
    }

    void keysWhileRecording()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, stillRecording);
        QFETCH(QString, message);
        QFETCH(int, beeps);
        QFETCH(bool, edits);
        QFETCH(std::optional<KeyCombo>, combo);
        RecorderScene scene;
        // The key must match displayText() exactly, otherwise the validator accepts the
        // combination.
        scene.refusals.insert(
            QStringLiteral("Ctrl+Q"), QStringLiteral("Ctrl+Q is used by every app. Try Ctrl+Alt with a letter."));
        ShortcutRecorder* recorder = scene.add(ctrlAltK);
        // The underscore keeps the spy apart from the fetched column `edits`.
        QSignalSpy edits_(recorder, &ShortcutRecorder::comboEdited);
        // A window shortcut of the program must not act while a recorder records.
        QShortcut quit(QKeySequence(Qt::CTRL | Qt::Key_Q), scene.holder);
        // The "refused combination" row presses this very Ctrl+Q. Even when the recorder refuses
        // the keys it must keep them from the rest of the window, so the count stays 0.
        QSignalSpy quits(&quit, &QShortcut::activated);
        recorder->startRecording();

        QTest::keyClick(recorder->mainButton(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(recorder->isRecording(), stillRecording);
        QCOMPARE(scene.recording.activeCount(), stillRecording ? 1 : 0);
        // No message is nullopt in the recorder but an empty text in the table, and value_or()
        // brings the two together.
        QCOMPARE(recorder->message().value_or(QString()), message);
        QCOMPARE(recorder->messageLabel()->isHidden(), message.isEmpty());
        QCOMPARE(scene.beeps, beeps);
        QCOMPARE(edits_.count(), edits ? 1 : 0);
        if (edits)
            QCOMPARE(edited(edits_), combo);
        // Checked for every row: after an edit the recorder holds what it signalled, otherwise it
        // still holds the combination from the start.
        QCOMPARE(recorder->combo(), combo);
        QCOMPARE(quits.count(), 0);
    }

    void aRefusalStaysUntilTheNextRecording()
    {
        RecorderScene scene;
        scene.refusals.insert(QStringLiteral("Ctrl+Alt+J"), QStringLiteral("Not this one."));
        ShortcutRecorder* recorder = scene.add();
        recorder->startRecording();
        QTest::keyClick(recorder->mainButton(), Qt::Key_J, Qt::ControlModifier | Qt::AltModifier);
        // Pressed within the same recording, which the refusal of J left running. K is accepted
        // and ends it, yet the message about J remains.
        QTest::keyClick(recorder->mainButton(), Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
        QVERIFY(!recorder->isRecording());
        QCOMPARE(recorder->combo(), ctrlAltK);
        QCOMPARE(recorder->message(), QStringLiteral("Not this one."));
        QCOMPARE(scene.offered, (QList {KeyCombo {38, controlMask | altMask, QStringLiteral("J")}, ctrlAltK}));

        // Starting again is what clears the message, not stopping.
        recorder->startRecording();
        QCOMPARE(recorder->message(), std::nullopt);
        QVERIFY(recorder->messageLabel()->isHidden());
    }

    void theRemoveButtonClearsWithoutRecording()
    {
        RecorderScene scene;
        ShortcutRecorder* recorder = scene.add(ctrlAltK);
        QSignalSpy edits(recorder, &ShortcutRecorder::comboEdited);
        QTest::mouseClick(recorder->removeButton(), Qt::LeftButton);
        QCOMPARE(edits.count(), 1);
        // Clearing is reported like any other edit, once and with nullopt, so an owner needs no
        // separate signal for it.
        QCOMPARE(edited(edits), std::nullopt);
        QVERIFY(!recorder->isRecording());
        QVERIFY(recorder->removeButton()->isHidden());
        QCOMPARE(recorder->mainButton()->accessibleName(), QStringLiteral("No shortcut"));
    }

    void theShortcutsComeBackOnlyWhenTheLastRecorderStops()
    {
        RecorderScene scene;
        QSignalSpy started(&scene.recording, &ShortcutRecording::started);
        QSignalSpy ended(&scene.recording, &ShortcutRecording::ended);
        ShortcutRecorder* first = scene.add();
        ShortcutRecorder* second = scene.add();
        first->startRecording();
        second->startRecording();
        QCOMPARE(scene.recording.activeCount(), 2);
        // The second recorder raises the count from 1 to 2 without another `started`, which marks
        // only the step from 0 to 1.
        QCOMPARE(started.count(), 1);
        first->stopRecording();
        // Stopping twice must count once. If the second call also subtracted, the count would
        // reach 0 and `ended` would fire while the other recorder is still recording.
        first->stopRecording();
        QCOMPARE(scene.recording.activeCount(), 1);
        QCOMPARE(ended.count(), 0);
        second->stopRecording();
        QCOMPARE(scene.recording.activeCount(), 0);
        QCOMPARE(ended.count(), 1);
    }

    void hidingOrRemovingARecorderEndsItsRecording()
    {
        RecorderScene scene;
        ShortcutRecorder* hidden = scene.add();
        ShortcutRecorder* removed = scene.add();
        hidden->startRecording();
        removed->startRecording();
        // Hiding the window hides both recorders, and each gives back its part of the count.
        scene.window->hide();
        QVERIFY(!hidden->isRecording());
        QCOMPARE(scene.recording.activeCount(), 0);

        scene.window->show();
        removed->startRecording();
        QCOMPARE(scene.recording.activeCount(), 1);
        // Deleted in the middle of recording, so its destruction has to lower the count.
        delete removed;
        QCOMPARE(scene.recording.activeCount(), 0);
        // No filter is left behind: keys reach the program again.
        QTest::keyClick(hidden->mainButton(), Qt::Key_J);
        // A key filter still at work would treat the bare J as in the table above and beep.
        QCOMPARE(scene.beeps, 0);
    }

    void anOwnerThatRebuildsOnTheEditDoesNotBreakTheCount()
    {
        RecorderScene scene;
        ShortcutRecorder* recorder = scene.add();
        // Deletes the recorder while it is still emitting, as an owner that rebuilds its rows
        // might. The recording must be over and counted down before the signal goes out, and
        // nothing in the recorder may be touched after it.
        QObject::connect(recorder, &ShortcutRecorder::comboEdited, recorder, [recorder] { delete recorder; });
        recorder->startRecording();
        // Sent to the holder, because a recorder also catches keys that are addressed to other
        // widgets in its window.
        QTest::keyClick(scene.holder, Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
        QCOMPARE(scene.recording.activeCount(), 0);
    }

    void screenshots()
    {
        RecorderScene scene;
        scene.refusals.insert(QStringLiteral("Ctrl+Alt+J"), QStringLiteral("Ctrl+Alt+J opens quick actions."));
        scene.add(ctrlAltK);
        scene.add();
        ShortcutRecorder* recording = scene.add();
        recording->startRecording();
        ShortcutRecorder* refused = scene.add(ctrlAltK);
        refused->startRecording();
        QTest::keyClick(refused->mainButton(), Qt::Key_J, Qt::ControlModifier | Qt::AltModifier);
        // The message outlasts the stop, so the fourth row is pictured with a refusal but not
        // recording. The others show a set combination, an empty recorder and a running recording.
        refused->stopRecording();
        scene.window->resize(420, 220);
        writeLightAndDarkScreenshots(*scene.window, QStringLiteral("shortcut-recorder"));
        // Stopped only after the pictures are taken, since the third row has to appear as
        // recording in them.
        recording->stopRecording();
    }
};

QTEST_MAIN(ShortcutRecorderTest)
#include "test_shortcut_recorder.moc"
