/*
 * Exercises the real status menu over the coordinator scene's state and fakes. The usual path is
 * to set the state, call rebuild(), look a row up by its title, trigger it and wait for the
 * effect. Rows are read after a rebuild, whereas the icon frame, the state text and the header
 * widget follow the state without one. Triggered handlers run in a later turn of the event loop,
 * so their effects are awaited with QTRY macros.
 */
#include "../fix/CoordinatorScene.h"

#include "app/MenuHeader.h"
#include "app/StatusMenu.h"
#include "app/WindowManager.h"
#include "model/AppRulesStore.h"
#include "support/Screenshots.h"
#include "ui/Theme.h"
#include "ui/ThemePalette.h"
#include "ui/ThemedQPalette.h"

#include <QDir>
#include <QTest>
#include <QWidgetAction>

using namespace scrivlet;
using namespace scrivlet::testing;

namespace {

// The title of a menu action without its key column.
QString titleOf(const QAction* action)
{
    // The key column follows a tab, so "Quit Scrivlet\t" plus its keys gives "Quit Scrivlet"; a
    // text without a tab comes back whole.
    return action->text().section(QLatin1Char('\t'), 0, 0);
}

// Looks at this menu's own level only; a submenu's rows need a search in its own QMenu. The first
// match wins, and null means no such row, which the tests use to prove a row absent.
QAction* findAction(QMenu& menu, const QString& title)
{
    for (QAction* action : menu.actions())
        if (titleOf(action) == title)
            return action;
    return nullptr;
}

// A status menu over the coordinator scene's state and fakes.
struct MenuScene : CoordinatorScene
{
    MenuScene()
    {
        windows.setOnQuit([this] { ++quits; });
    }

    // The order of these members matters: the menu's initializer uses windows, and its callbacks
    // reach quits, update and updatesShown through this. Declared last, the menu is built after
    // them and destroyed before them.
    WindowManager windows {defaults, &state.prefs()};
    int quits = 0;
    std::optional<AppRelease> update;
    QList<AppRelease> updatesShown;
    // The release is asked for through a callback, so a test can set update after the scene is
    // built. The last callback answers false, which gives the header as one widget row; answering
    // true gives the plain rows of a D-Bus tray.
    StatusMenu menu {StatusMenu::Services {state, coordinator, windows, fake.workspace, clock, [this] { ++quits; },
        [this] { return update; }, [this](const AppRelease& release) { updatesShown.append(release); }, {},
        [] { return false; }}};
};

} // namespace

class StatusMenuTest : public QObject
{
    Q_OBJECT

private slots:
    void theMenuIsBuiltFromTheStateWhenItOpens()
    {
        MenuScene scene;
        scene.menu.rebuild();
        QMenu& menu = scene.menu.menu();
        QVERIFY(qobject_cast<QWidgetAction*>(menu.actions().first()));
        QVERIFY(findAction(menu, QStringLiteral("Fix Selection")));
        QVERIFY(findAction(menu, QStringLiteral("Turn Off in Editor")));
        QVERIFY(findAction(menu, QStringLiteral("Check for Updates…")));
        QVERIFY(menu.actions().last()->text().startsWith(QStringLiteral("Quit Scrivlet\t")));
        QVERIFY(findAction(menu, QStringLiteral("Fix Selection"))->text().contains(QLatin1Char('\t')));

        // Rebuilt, not added to.
        const qsizetype rows = menu.actions().size();
        scene.menu.rebuild();
        QCOMPARE(menu.actions().size(), rows);

        // Our own window in front: no per-app row.
        scene.fake.workspace.ownWindowInFront = true;
        scene.menu.rebuild();
        QVERIFY(!findAction(menu, QStringLiteral("Turn Off in Editor")));
    }

    void aDBusTrayGetsTheHeaderAsTwoRows()
    {
        MenuScene scene;
        // A second menu over the same scene. The quit and update callbacks stay empty, so
        // rebuild() has to manage without them; no row is triggered here.
        StatusMenu plain {StatusMenu::Services {scene.state, scene.coordinator, scene.windows, scene.fake.workspace,
            scene.clock, {}, {}, {}, {}, [] { return true; }}};
        plain.rebuild();
        const QList<QAction*> actions = plain.menu().actions();
        QVERIFY(!qobject_cast<QWidgetAction*>(actions[0]));
        QVERIFY(actions[0]->text().startsWith(QStringLiteral("Scrivlet — Ready · ")));
        QVERIFY(!actions[0]->isEnabled());
        QCOMPARE(actions[1]->text(), QStringLiteral("0 fixes today · 0 typos caught"));
        QVERIFY(actions[2]->isSeparator());
    }

    void handlersRunAfterTheMenuClosesOnTheValuesTheyWereBuiltWith()
    {
        MenuScene scene;
        scene.menu.rebuild();
        QAction* turnOff = findAction(scene.menu.menu(), QStringLiteral("Turn Off in Editor"));
        // trigger() only queues the work: the check right after it still finds Editor allowed, and
        // the QTRY wait lets the event loop run the handler.
        turnOff->trigger();
        // Not during the menu's own handling.
        QVERIFY(scene.state.apps().isAllowed(QStringLiteral("org.example.Editor")));
        QTRY_VERIFY(!scene.state.apps().isAllowed(QStringLiteral("org.example.Editor")));
        QCOMPARE(scene.state.apps().rules().value(QStringLiteral("org.example.Editor")).name, QStringLiteral("Editor"));

        scene.menu.rebuild();
        QVERIFY(findAction(scene.menu.menu(), QStringLiteral("Turn On in Editor")));
    }

    void fixSelectionFixesTheSelection()
    {
        MenuScene scene;
        scene.menu.rebuild();
        findAction(scene.menu.menu(), QStringLiteral("Fix Selection"))->trigger();
        QTRY_COMPARE(scene.field->text, std::optional(QStringLiteral("Fix the text")));
    }

    void pausingDimsTheIconAndDisablesTheFixes()
    {
        MenuScene scene;
        QCOMPARE(scene.menu.stateText(), QStringLiteral("Ready"));
        scene.menu.rebuild();
        findAction(scene.menu.menu(), QStringLiteral("Pause for an Hour"))->trigger();
        QTRY_VERIFY(scene.state.isPaused());
        // Frame, state text and tooltip are compared with no rebuild and no further wait, so they
        // have to change together with the pause. The rows below are read after a rebuild.
        QCOMPARE(scene.menu.frame(), TrayIcons::Frame::Paused);
        QCOMPARE(scene.menu.stateText(), QStringLiteral("Paused"));
        QCOMPARE(scene.menu.trayIcon().toolTip(), QStringLiteral("Scrivlet · Paused"));

        scene.menu.rebuild();
        QVERIFY(!findAction(scene.menu.menu(), QStringLiteral("Fix Selection"))->isEnabled());
        QVERIFY(findAction(scene.menu.menu(), QStringLiteral("Resume")));
        findAction(scene.menu.menu(), QStringLiteral("Resume"))->trigger();
        QTRY_VERIFY(!scene.state.isPaused());
        QCOMPARE(scene.menu.frame(), TrayIcons::Frame::Normal);
    }

    void theIconBlinksWhileAFixRuns()
    {
        MenuScene scene;
        scene.state.setWorking(true);
        QCOMPARE(scene.menu.stateText(), QStringLiteral("Working"));
        // The picture changes with the first tick, then alternates.
        QCOMPARE(scene.menu.frame(), TrayIcons::Frame::Normal);
        // Two waits in a row, first for Blink and then for Normal, prove that the picture
        // alternates instead of changing once and staying.
        QTRY_COMPARE(scene.menu.frame(), TrayIcons::Frame::Blink);
        QTRY_COMPARE(scene.menu.frame(), TrayIcons::Frame::Normal);
        scene.state.setWorking(false);
        QCOMPARE(scene.menu.stateText(), QStringLiteral("Ready"));
        QCOMPARE(scene.menu.frame(), TrayIcons::Frame::Normal);
    }

    void theUpdateRowShowsTheReleaseItWasBuiltWith()
    {
        MenuScene scene;
        scene.update = AppRelease {QStringLiteral("2.1.0"), QUrl(QStringLiteral("https://example.com/2.1.0"))};
        scene.menu.rebuild();
        QAction* row = findAction(scene.menu.menu(), QStringLiteral("Update Available: 2.1.0…"));
        QVERIFY(row);
        QVERIFY(!findAction(scene.menu.menu(), QStringLiteral("Check for Updates…")));
        // Changed between building the row and triggering it: were the release read again at the
        // click, 2.2.0 would be shown. No rebuild may come in between, as row points to an action
        // of the present build.
        scene.update = AppRelease {QStringLiteral("2.2.0"), QUrl(QStringLiteral("https://example.com/2.2.0"))};
        row->trigger();
        QTRY_COMPARE(scene.updatesShown.size(), 1);
        QCOMPARE(scene.updatesShown.first().version, QStringLiteral("2.1.0"));
    }

    void theWindowItemsOpenTheirWindows()
    {
        MenuScene scene;
        scene.menu.rebuild();
        findAction(scene.menu.menu(), QStringLiteral("Recent Fixes…"))->trigger();
        QTRY_VERIFY(scene.windows.window(QStringLiteral("history")));
        findAction(scene.menu.menu(), QStringLiteral("About Scrivlet"))->trigger();
        QTRY_VERIFY(scene.windows.window(QStringLiteral("about")));
        findAction(scene.menu.menu(), QStringLiteral("Quit Scrivlet"))->trigger();
        // Both quit callbacks of the scene raise this counter, so a quit that went through the two
        // in one turn would give 2 and fail.
        QTRY_COMPARE(scene.quits, 1);
    }

    void theHeaderFollowsTheStateWhileOpen()
    {
        MenuScene scene;
        MenuHeader header(scene.state, scene.clock);
        QVERIFY(header.statusText().startsWith(QStringLiteral("Ready · ")));
        scene.state.setWorking(true);
        QCOMPARE(header.statusText(), QStringLiteral("Working…"));
        // The fake is switched off first, and refresh() then makes the state look again. Work is
        // still marked as running, so this also shows that missing access outranks "Working…".
        scene.fake.accessibility.setEnabledQuietly(false);
        scene.state.permissions().refresh();
        QTRY_COMPARE(header.statusText(), QStringLiteral("Needs Accessibility access"));
        QCOMPARE(header.width(), MenuHeader::menuWidth);
    }

    // A name with "&" (an action's, an app's, a model's) is shown with it, never as a mnemonic.
    void titlesKeepTheirAmpersands()
    {
        MenuScene scene;
        WritingAction fix = scene.action(QStringLiteral("fix"));
        fix.name = QStringLiteral("Fix spelling & grammar");
        scene.state.actions().update(fix);
        scene.menu.rebuild();
        QMenu* actions = findAction(scene.menu.menu(), QStringLiteral("Actions"))->menu();
        QVERIFY(actions);
        QStringList shown;
        // iconText() is text() with the mnemonic marks taken out: "&&" becomes "&", while a single
        // "&" vanishes. The name therefore survives only if the menu doubled its ampersand when it
        // built the row.
        for (const QAction* action : actions->actions())
            shown.append(action->iconText().section(u'\t', 0, 0));
        QVERIFY2(shown.contains(QStringLiteral("Fix spelling & grammar")), qPrintable(shown.join(u'|')));
    }

    // The header follows what can run: a key saved or removed changes "Ready" at once.
    void theHeaderFollowsTheEngines()
    {
        MenuScene scene;
        MenuHeader header(scene.state, scene.clock);
        QVERIFY(header.statusText().startsWith(QStringLiteral("Ready · ")));
        QCOMPARE(scene.state.providers().removeKey(QStringLiteral("openai")), std::nullopt);
        QCOMPARE(header.statusText(), QStringLiteral("Pick a model to get started"));
        // The key goes first and the provider id second; both are strings, so swapping them would
        // still compile.
        QCOMPARE(scene.state.providers().setKey(QStringLiteral("sk-other"), QStringLiteral("openai")), std::nullopt);
        QVERIFY(header.statusText().startsWith(QStringLiteral("Ready · ")));
    }

    // A pause that ended while the computer slept (no timer fired) ends when the menu opens, for
    // the icon and the shortcuts alike.
    void aPauseOverByTheClockEndsWhenTheMenuOpens()
    {
        MenuScene scene;
        scene.state.pauseForAnHour();
        QCOMPARE(scene.menu.frame(), TrayIcons::Frame::Paused);
        int registrations = 0;
        scene.state.setOnPauseChange([&] { ++registrations; });
        // Two hours on a one-hour pause. Only the clock moves, so it is rebuild() that has to
        // notice the end, clear pausedUntil and call back exactly once.
        scene.clock.advance(2 * 3600);
        scene.menu.rebuild();
        QCOMPARE(scene.state.pausedUntil(), std::nullopt);
        QCOMPARE(registrations, 1);
        QCOMPARE(scene.menu.frame(), TrayIcons::Frame::Normal);
        QVERIFY(findAction(scene.menu.menu(), QStringLiteral("Fix Selection"))->isEnabled());
    }

    // The menu and its submenus take the look's colours, and change with it while they live.
    void theMenuFollowsTheLook()
    {
        MenuScene scene;
        // Without this the shared theme would not read this scene's preferences, and setting the
        // appearance below would change nothing.
        Theme::shared().follow(scene.state.prefs());
        scene.menu.rebuild();
        // Gathered once, before the look changes, so the loop checks living submenus that no
        // rebuild has replaced. The top menu is not among its own children and is added in the
        // loop.
        QList<QMenu*> submenus = scene.menu.menu().findChildren<QMenu*>(Qt::FindDirectChildrenOnly);
        QVERIFY(!submenus.isEmpty());
        for (const auto appearance : {AppearanceMode::Dark, AppearanceMode::Light}) {
            scene.state.prefs().setAppearanceMode(appearance);
            const QPalette expected = themedQPalette(ThemePalettes::current());
            for (QMenu* menu : submenus + QList<QMenu*> {&scene.menu.menu()}) {
                for (const QPalette::ColorRole role : {QPalette::Window, QPalette::WindowText, QPalette::Highlight})
                    QCOMPARE(menu->palette().color(role), expected.color(role));
            }
        }
        // Light comes last in the loop, so the window colour has to end in the upper half of the 0
        // to 255 lightness range. This catches a look stuck on dark, where both sides of the
        // comparison above would still agree.
        QVERIFY(themedQPalette(ThemePalettes::current()).color(QPalette::Window).lightness() > 128);
    }

    void screenshots()
    {
        SCRIVLET_PICTURES_ONLY();
        // The header and the menu are not shown before their pictures, so each is first brought to
        // the size its content asks for.
        const auto shoot = [](QWidget& widget, const QString& name) {
            widget.adjustSize();
            writeScreenshot(widget, name);
        };
        for (const auto appearance : {AppearanceMode::Light, AppearanceMode::Dark}) {
            MenuScene scene;
            scene.state.prefs().setAppearanceMode(appearance);
            Theme::shared().follow(scene.state.prefs());
            const QString look = appearance == AppearanceMode::Dark ? QStringLiteral("dark") : QStringLiteral("light");
            MenuHeader header(scene.state, scene.clock);
            shoot(header, QStringLiteral("header-ready-") + look);
            scene.state.pauseForAnHour();
            shoot(header, QStringLiteral("header-paused-") + look);
            scene.menu.rebuild();
            shoot(scene.menu.menu(), QStringLiteral("menu-paused-") + look);
            scene.state.resume();
            scene.menu.rebuild();
            shoot(scene.menu.menu(), QStringLiteral("menu-ready-") + look);
            for (const ManagedWindowSpec& spec : WindowManager::windowSpecs()) {
                scene.windows.show(spec.id);
                shoot(*scene.windows.window(spec.id), QStringLiteral("window-%1-%2").arg(spec.id, look));
            }
        }
    }
};

// Widgets need a QApplication, which this macro makes when Qt Widgets is in use.
QTEST_MAIN(StatusMenuTest)
#include "test_status_menu.moc"
