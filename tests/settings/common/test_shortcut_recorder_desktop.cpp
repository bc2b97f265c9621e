// The shortcut recorder and the validation on the test desktop's X server: real key grabs, keys
// typed and clicks made through XTEST, another X client holding a combination.
#include "model/ActionStore.h"
#include "model/Preferences.h"
#include "platform/Desktop.h"
#include "platform/StoredKeyCodes.h"
#include "platform/linux/XKeyboardMapping.h"
#include "settings/SettingsScene.h"
#include "settings/behaviour/ShortcutsPane.h"
#include "settings/common/ShortcutRecorder.h"
#include "settings/common/ShortcutValidation.h"
#include "support/DesktopDriving.h"
#include "support/OtherXClient.h"

#include <QAbstractButton>
#include <QLabel>
#include <QProcess>
#include <QTest>

using namespace scrivlet;
using namespace scrivlet::testing;

namespace {

constexpr std::uint32_t controlAlt = StoredKeyCodes::controlMask | StoredKeyCodes::altMask;

// Types keys as a user would (xdotool sends them through XTEST).
void type(const QString& keys)
{
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), keys});
}

std::uint8_t keyOf(char32_t letter)
{
    return std::uint8_t(XKeyboardMapping::current().keyFor(letter).value_or(0));
}

std::uint8_t spaceKey()
{
    return std::uint8_t(XKeyboardMapping::current().keyFor(U' ').value_or(65));
}

ShortcutRecorder* recorder(QWidget& pane, const QString& name)
{
    for (ShortcutRecorder* found : pane.findChildren<ShortcutRecorder*>()) {
        if (found->accessibleName() == name)
            return found;
    }
    return nullptr;
}

// The scene on the real desktop's global shortcuts, with the palette's combination registered
// for real and taken down while a recorder records, as the program does.
struct DesktopScene : SettingsScene
{
    GlobalShortcuts& desktop = Desktop::system().shortcuts;
    HotKeyCenter realHotKeys {desktop};
    SettingsContext real {
        .state = state,
        .navigation = navigation,
        .windows = windows,
        .coordinator = coordinator,
        .shortcuts = desktop,
        .applications = applications,
        .confirmations = confirmations,
        .appChooser = appChooser,
        .beep = [this] { ++beeps; },
        .autostart = autostart.access(),
    };

    DesktopScene()
    {
        QObject::connect(&recording, &ShortcutRecording::started, [this] { realHotKeys.unregisterAll(); });
        QObject::connect(&recording, &ShortcutRecording::ended, [this] { registerPalette(); });
        registerPalette();
    }
    ~DesktopScene() { realHotKeys.unregisterAll(); }

    void registerPalette()
    {
        QList<HotKeyCenter::Binding> bindings;
        if (const std::optional<KeyCombo>& palette = state.prefs().paletteShortcut())
            bindings.append({QStringLiteral("palette"), *palette, [] {}});
        realHotKeys.registerBindings(bindings);
    }
};

} // namespace

class ShortcutRecorderDesktopTest : public QObject
{
    Q_OBJECT

private slots:
    void aTypedChordReachesTheRecorderAndTheStore()
    {
        DesktopScene scene;
        QVERIFY(scene.realHotKeys.failures().isEmpty());
        auto* pane = new ShortcutsPane(ShortcutsServices::of(scene.real));
        const auto window = SettingsScene::window(pane, QSize(760, 900));
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));

        ShortcutRecorder* palette = recorder(*pane, QStringLiteral("Quick actions palette"));
        QTest::mouseClick(palette->mainButton(), Qt::LeftButton);
        QVERIFY(palette->isRecording());
        {
            // While recording the program holds no combination: another client can take ours.
            OtherXClient other;
            QVERIFY(other.grab(spaceKey(), StoredKeyCodes::xModifiersForMask(controlAlt)));
        }

        type(QStringLiteral("ctrl+alt+j"));
        const KeyCombo ctrlAltJ {38, controlAlt, QStringLiteral("J")};
        QTRY_COMPARE(scene.state.prefs().paletteShortcut(), ctrlAltJ);
        QVERIFY(!palette->isRecording());
        QCOMPARE(scene.recording.activeCount(), 0);
        QCOMPARE(scene.beeps, 0);
        // Registered again with the new combination (the other client's grab has gone with it).
        QTRY_VERIFY(scene.realHotKeys.failures().isEmpty());
        OtherXClient other;
        QVERIFY(!other.grab(keyOf(U'j'), StoredKeyCodes::xModifiersForMask(controlAlt)));
    }

    // A click on a row of the Shortcuts pane, away from its key caps, records that row's action:
    // the next combination is its shortcut, not a key for the window.
    void clickingARowRecordsItsShortcut()
    {
        DesktopScene scene;
        auto* pane = new ShortcutsPane(ShortcutsServices::of(scene.real));
        const auto window = SettingsScene::window(pane, QSize(760, 900));
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));

        ShortcutRecorder* fix = recorder(*pane, QStringLiteral("Fix spelling & grammar"));
        QVERIFY(fix);
        // The row's name, on its left.
        QLabel* name = nullptr;
        for (QLabel* label : fix->parentWidget()->findChildren<QLabel*>()) {
            if (label->text() == fix->accessibleName())
                name = label;
        }
        QVERIFY(name);
        const QPoint spot = name->mapToGlobal(name->rect().center());
        test::xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(spot.x()),
            QString::number(spot.y()), QStringLiteral("click"), QStringLiteral("1")});
        QTRY_VERIFY(fix->isRecording());

        type(QStringLiteral("ctrl+alt+j"));
        const KeyCombo ctrlAltJ {38, controlAlt, QStringLiteral("J")};
        QTRY_COMPARE(scene.state.actions().action(QStringLiteral("fix"))->shortcut, ctrlAltJ);
        QCOMPARE(scene.recording.activeCount(), 0);
    }

    void aCombinationAnotherProgramHoldsIsRefused()
    {
        DesktopScene scene;
        OtherXClient other;
        QVERIFY(other.grab(keyOf(U'k'), StoredKeyCodes::xModifiersForMask(controlAlt)));
        const KeyCombo ctrlAltK {40, controlAlt, QStringLiteral("K")};
        QCOMPARE(validateShortcut(
                     ctrlAltK, QStringLiteral("fix"), scene.state.actions(), scene.state.prefs(), scene.desktop),
            QStringLiteral("Another app is already using Ctrl+Alt+K."));

        // Our trial of a free combination leaves nothing grabbed.
        const KeyCombo ctrlAltL {37, controlAlt, QStringLiteral("L")};
        QCOMPARE(validateShortcut(
                     ctrlAltL, QStringLiteral("fix"), scene.state.actions(), scene.state.prefs(), scene.desktop),
            std::nullopt);
        QVERIFY(other.grab(keyOf(U'l'), StoredKeyCodes::xModifiersForMask(controlAlt)));
    }
};

QTEST_MAIN(ShortcutRecorderDesktopTest)
#include "test_shortcut_recorder_desktop.moc"
