// The launch's wiring of the preferences to their effects: a change of the palette shortcut, the
// keep-loaded minutes, the taskbar switch, the history retention or the appearance makes exactly one
// pass on a later turn (shortcuts registered again, the model's keep-alive set, the history
// pruned), however many of them change in one turn; other settings make none.
#include "../settings/SettingsScene.h"
#include "app/FixPipelineWiring.h"
#include "engines/LlamaRuntime.h"
#include "memory/HistoryStore.h"
#include "model/ActionStore.h"
#include "model/Preferences.h"

#include <QTest>

using namespace scrivlet;
using namespace scrivlet::testing;

namespace {

// The global shortcuts one registration grabs now.
qsizetype bindingCount(AppState& state)
{
    qsizetype count = state.prefs().paletteShortcut() ? 1 : 0;
    for (const WritingAction& action : state.actions().enabledActions())
        count += action.shortcut ? 1 : 0;
    return count;
}

enum Change { Palette = 1, KeepLoaded = 2, Taskbar = 4, Retention = 8, Appearance = 16, Sound = 32 };

} // namespace

class FixPipelineWiringTest : public QObject
{
    Q_OBJECT

private slots:
    void changesMakeOnePassOnALaterTurn_data()
    {
        QTest::addColumn<int>("changes");
        QTest::addColumn<int>("passes");
        QTest::newRow("palette shortcut") << int(Palette) << 1;
        QTest::newRow("keep loaded") << int(KeepLoaded) << 1;
        QTest::newRow("taskbar") << int(Taskbar) << 1;
        QTest::newRow("retention") << int(Retention) << 1;
        QTest::newRow("appearance") << int(Appearance) << 1;
        QTest::newRow("all five in one turn") << int(Palette | KeepLoaded | Taskbar | Retention | Appearance) << 1;
        QTest::newRow("sound only") << int(Sound) << 0;
    }

    void changesMakeOnePassOnALaterTurn()
    {
        QFETCH(int, changes);
        QFETCH(int, passes);
        SettingsScene scene;
        AppState& state = scene.state;
        Preferences& prefs = state.prefs();
        wireFixPipeline(state, scene.coordinator, scene.hotKeys);
        const qsizetype attemptsAtLaunch = scene.fake.shortcuts.grabAttempts().size();
        QCOMPARE(attemptsAtLaunch, bindingCount(state));

        // A fix older than any retention the test sets; the pass prunes it.
        FixRecord old;
        old.id = QUuid::createUuid();
        old.date = scene.clock.now().addDays(-400);
        old.original = QStringLiteral("teh");
        old.result = QStringLiteral("the");
        state.history().add(old, 100000);
        QCOMPARE(state.history().records().size(), 1);
        const double keepLoaded = LlamaRuntime::shared().keepLoadedSeconds();

        if (changes & Palette)
            prefs.setPaletteShortcut(std::nullopt);
        if (changes & KeepLoaded)
            prefs.setKeepModelLoadedMinutes(prefs.keepModelLoadedMinutes() + 5);
        if (changes & Taskbar)
            prefs.setShowInTaskbar(!prefs.showInTaskbar());
        if (changes & Retention)
            prefs.setHistoryRetentionDays(prefs.historyRetentionDays() + 1);
        if (changes & Appearance)
            prefs.setAppearanceMode(AppearanceMode::Dark);
        if (changes & Sound)
            prefs.setPlaySound(!prefs.playSound());

        // Nothing yet: the pass reads the new values on a later turn.
        QCOMPARE(scene.fake.shortcuts.grabAttempts().size(), attemptsAtLaunch);
        QCOMPARE(state.history().records().size(), 1);
        for (int turn = 0; turn < 5; ++turn)
            QCoreApplication::processEvents();

        QCOMPARE(scene.fake.shortcuts.grabAttempts().size(), attemptsAtLaunch + passes * bindingCount(state));
        QCOMPARE(state.history().records().size(), passes ? 0 : 1);
        QCOMPARE(LlamaRuntime::shared().keepLoadedSeconds(),
            passes ? double(prefs.keepModelLoadedMinutes()) * 60.0 : keepLoaded);
    }
};

QTEST_MAIN(FixPipelineWiringTest)
#include "test_fix_pipeline_wiring.moc"
