/*
 * Turns the program's state into the rows of the status menu in two steps. StatusMenuState::from
 * reads permissions, preferences, actions, engines and the pause into one plain value, then
 * statusMenuRows builds an ordered list of rows from that value and a locale. Choosing a row runs
 * nothing here: the row carries a MenuCommand holding what is needed to act later. The moment
 * `now` is captured once in the state, so the enabled rows, the Resume row and the text for the
 * pause's end all agree on whether and until when the program is paused.
 */
#include "app/StatusMenuModel.h"

#include "engines/ProviderStore.h"
#include "model/ActionStore.h"
#include "model/AppRulesStore.h"
#include "model/Preferences.h"
#include "platform/RunningApplication.h"
#include "shell/AccessibilityTexts.h"
#include "shell/AppState.h"
#include "shell/PermissionMonitor.h"
#include "ui/RelativeDate.h"

namespace scrivlet {

namespace {

using Kind = MenuCommand::Kind;

MenuCommand command(Kind kind)
{
    return MenuCommand {kind};
}

MenuCommand showSettings(std::optional<SettingsPane> pane)
{
    MenuCommand settings {Kind::ShowSettings};
    settings.pane = pane;
    return settings;
}

MenuCommand runAction(const QString& id)
{
    MenuCommand run {Kind::RunAction};
    run.id = id;
    return run;
}

QKeySequence menuKeys(const std::optional<KeyCombo>& shortcut)
{
    // An action without a shortcut and a shortcut without a menu equivalent both end as an empty
    // key sequence, so callers can assign the result without checking.
    if (!shortcut)
        return {};
    return shortcut->menuKeyEquivalent().value_or(QKeySequence());
}

MenuRow item(QString title, QString symbol, MenuCommand command, bool enabled = true)
{
    // The braces fill MenuRow's first four fields by position: kind, title, symbol, enabled.
    // Reordering those fields in the struct would change what is set here and in submenu.
    MenuRow row {MenuRow::Kind::Item, std::move(title), std::move(symbol), enabled};
    row.command = std::move(command);
    return row;
}

MenuRow submenu(QString title, QString symbol, QList<MenuRow> children)
{
    MenuRow row {MenuRow::Kind::Submenu, std::move(title), std::move(symbol)};
    row.children = std::move(children);
    return row;
}

QList<MenuRow> actionRows(const StatusMenuState& state)
{
    QList<MenuRow> rows;
    for (const WritingAction& action : state.enabledActions) {
        // While paused the actions stay listed but disabled. The row stores the action's id, not
        // the action, so the lookup happens when the command is carried out.
        MenuRow row = item(action.displayName(), action.symbol, runAction(action.id), !state.isPaused());
        row.keys = menuKeys(action.shortcut);
        rows.append(row);
    }
    rows.append(MenuRow::separator());
    rows.append(item(
        QStringLiteral("Edit Actions…"), QStringLiteral("slider.horizontal.3"), showSettings(SettingsPane::Actions)));
    return rows;
}

QList<MenuRow> modelRows(const StatusMenuState& state)
{
    QList<MenuRow> rows;
    for (qsizetype index = 0; index < state.engines.size(); ++index) {
        const StatusMenuState::Engine& engine = state.engines[index];
        // A separator goes wherever two neighbours differ in onThisComputer, so the list is
        // expected to arrive grouped. Two local engines followed by two remote ones give one
        // separator, before the third; local, remote, local would give two. The index check keeps
        // the first row from looking at an entry before the list.
        if (index > 0 && state.engines[index - 1].onThisComputer != engine.onThisComputer)
            rows.append(MenuRow::separator());
        MenuCommand choose {Kind::ChooseEngine};
        choose.engine = engine.choice;
        MenuRow row
            = item(engine.title, engine.onThisComputer ? QStringLiteral("cpu") : QStringLiteral("cloud"), choose);
        // The default is an optional: when it is empty it equals no engine, and no row is checked.
        row.checked = state.defaultEngine == engine.choice;
        row.providerLogo = engine.providerLogo;
        rows.append(row);
    }
    if (state.engines.isEmpty())
        rows.append(item(QStringLiteral("No models yet"), QString(), command(Kind::None), false));
    rows.append(MenuRow::separator());
    rows.append(item(QStringLiteral("Models on This Computer…"), QStringLiteral("internaldrive"),
        showSettings(SettingsPane::Models)));
    rows.append(item(QStringLiteral("Providers…"), QStringLiteral("cloud"), showSettings(SettingsPane::Providers)));
    return rows;
}

} // namespace

QString pauseEndText(const QDateTime& until, const QDateTime& now, const QLocale& locale)
{
    // Stored dates come back in UTC: the end is shown, and compared with today, in local time.
    const QDateTime end = until.toLocalTime();
    const QString time = locale.toString(end.time(), QLocale::ShortFormat);
    // Both sides are converted to local time before their dates are compared. Where local time is
    // two hours ahead of UTC, an end at 23:30 UTC on the 5th is 01:30 on the 6th; at 20:00 UTC on
    // the 5th it is still the 5th locally, so the date is shown too.
    if (end.date() == now.toLocalTime().date())
        return time;
    // The abbreviated date and the short time, joined as the locale joins them.
    const auto literal
        = [](QString text) { return QStringLiteral("'%1'").arg(text.replace(u'\'', QStringLiteral("''"))); };
    QString format = locale.dateTimeFormat(QLocale::ShortFormat);
    // The locale's combined pattern supplies the order and the joining text; only its date and
    // time parts are swapped for finished text. A part not found in the pattern stays as it is,
    // and toString fills it in the normal way.
    format.replace(locale.dateFormat(QLocale::ShortFormat), literal(abbreviatedDateText(end.date(), locale)));
    format.replace(locale.timeFormat(QLocale::ShortFormat), literal(time));
    return locale.toString(end, format);
}

QList<MenuRow> statusMenuRows(const StatusMenuState& state, const QLocale& locale)
{
    const bool paused = state.isPaused();
    QList<MenuRow> rows {MenuRow::header(), MenuRow::separator()};

    // A missing bus takes precedence over missing permission, and its row is disabled because
    // there is nothing to open. At most one of these two rows appears, while the model prompt
    // below is decided separately and can follow either.
    if (!state.busAvailable)
        rows.append(item(AccessibilityAlert::busUnavailableTitle(), QStringLiteral("exclamationmark.triangle.fill"),
            command(Kind::None), false));
    else if (!state.trusted)
        rows.append(item(QStringLiteral("Allow Accessibility Access…"), QStringLiteral("exclamationmark.triangle.fill"),
            command(Kind::ShowAccessibilityAlert)));
    if (!state.defaultUsable)
        rows.append(item(
            QStringLiteral("Pick a Model to Get Started…"), QStringLiteral("cpu"), showSettings(SettingsPane::Models)));
    if (!state.trusted || !state.defaultUsable)
        rows.append(MenuRow::separator());

    // The fix and palette rows are disabled during a pause but keep their place and their keys, so
    // the menu's layout does not shift.
    MenuRow fix = item(QStringLiteral("Fix Selection"), QStringLiteral("text.badge.checkmark"),
        runAction(state.fixAction.id), !paused);
    fix.keys = menuKeys(state.fixAction.shortcut);
    rows.append(fix);
    MenuRow palette
        = item(QStringLiteral("Quick Actions…"), QStringLiteral("bolt"), command(Kind::TogglePalette), !paused);
    palette.keys = menuKeys(state.paletteShortcut);
    rows.append(palette);
    rows.append(submenu(QStringLiteral("Actions"), QStringLiteral("wand.and.stars"), actionRows(state)));
    rows.append(submenu(state.modelTitle, QStringLiteral("cpu"), modelRows(state)));
    rows.append(MenuRow::separator());

    if (paused) {
        rows.append(item(QStringLiteral("Resume"), QStringLiteral("play.fill"), command(Kind::Resume)));
        // The dereference relies on isPaused being true only when pausedUntil holds a time. The
        // row is disabled and has no command: it only informs.
        rows.append(item(QStringLiteral("Paused until ") + pauseEndText(*state.pausedUntil, state.now, locale),
            QString(), command(Kind::None), false));
    } else {
        rows.append(
            item(QStringLiteral("Pause for an Hour"), QStringLiteral("pause.fill"), command(Kind::PauseForAnHour)));
        rows.append(item(
            QStringLiteral("Pause Until Tomorrow"), QStringLiteral("moon.zzz"), command(Kind::PauseUntilTomorrow)));
    }
    if (state.frontApp) {
        // The command takes the app's id, name and permission from the state, so it still refers
        // to the app named in the row if another one comes to the front before the choice is made.
        // The title offers the opposite of the current permission: an allowed app gets "Turn Off
        // in".
        MenuCommand toggle {Kind::ToggleApp};
        toggle.id = state.frontApp->id;
        toggle.name = state.frontApp->name;
        toggle.wasAllowed = state.frontApp->allowed;
        rows.append(state.frontApp->allowed
                ? item(QStringLiteral("Turn Off in ") + state.frontApp->name, QStringLiteral("hand.raised"), toggle)
                : item(
                    QStringLiteral("Turn On in ") + state.frontApp->name, QStringLiteral("hand.raised.slash"), toggle));
    }
    rows.append(MenuRow::separator());

    rows.append(
        item(QStringLiteral("Recent Fixes…"), QStringLiteral("clock.arrow.circlepath"), command(Kind::ShowHistory)));
    MenuRow settings = item(QStringLiteral("Settings…"), QStringLiteral("gearshape"), showSettings(std::nullopt));
    settings.keys = QKeySequence(Qt::CTRL | Qt::Key_Comma);
    rows.append(settings);
    if (state.updateVersion)
        rows.append(item(QStringLiteral("Update Available: %1…").arg(*state.updateVersion),
            QStringLiteral("arrow.down.circle.fill"), command(Kind::ShowUpdate)));
    else
        rows.append(item(QStringLiteral("Check for Updates…"), QStringLiteral("arrow.triangle.2.circlepath"),
            command(Kind::CheckForUpdates)));
    rows.append(item(QStringLiteral("Contact Support…"), QStringLiteral("lifepreserver"), command(Kind::ShowSupport)));
    rows.append(item(QStringLiteral("About Scrivlet"), QStringLiteral("info.circle"), command(Kind::ShowAbout)));
    rows.append(MenuRow::separator());
    MenuRow quit = item(QStringLiteral("Quit Scrivlet"), QStringLiteral("power"), command(Kind::Quit));
    quit.keys = QKeySequence(Qt::CTRL | Qt::Key_Q);
    rows.append(quit);
    return rows;
}

bool StatusMenuState::isPaused() const
{
    return AppState::isPausedAt(pausedUntil, now);
}

StatusMenuState StatusMenuState::from(AppState& state, const std::optional<RunningApplication>& front, QDateTime now,
    std::optional<QString> updateVersion)
{
    StatusMenuState menu;
    menu.trusted = state.permissions().isTrusted();
    menu.busAvailable = state.permissions().isBusAvailable();
    const std::optional<EngineChoice>& defaultEngine = state.prefs().defaultEngine();
    menu.defaultEngine = defaultEngine;
    // The check for a value comes first, so isUsable is asked only about a real choice. A true
    // defaultUsable therefore also guarantees that defaultEngine has a value, which the
    // dereference for modelTitle depends on.
    menu.defaultUsable = defaultEngine && state.isUsable(*defaultEngine);
    menu.pausedUntil = state.pausedUntil();
    menu.now = std::move(now);
    const QString fixID = QStringLiteral("fix");
    // The stored action wins, then the built-in one; an empty WritingAction is the last resort, so
    // the state can be built even when neither is found.
    menu.fixAction = state.actions().action(fixID).value_or(WritingAction::builtIn(fixID).value_or(WritingAction {}));
    menu.paletteShortcut = state.prefs().paletteShortcut();
    menu.enabledActions = state.actions().enabledActions();
    menu.modelTitle = menu.defaultUsable ? QStringLiteral("Model: ") + state.describe(*defaultEngine).shortName
                                         : QStringLiteral("Model");
    // The order of availableEngines is kept as it comes, and modelRows places its separators by
    // that order.
    for (const EngineChoice& choice : state.availableEngines()) {
        const EngineDescription description = state.describe(choice);
        const bool local = description.kind == EngineDescription::Kind::Local
            || description.kind == EngineDescription::Kind::OnDevice;
        // The tests run from left to right: the provider id is asked for only when the choice is a
        // provider, and the definition is dereferenced only after it was found.
        const bool hasLogo = choice.isProvider() && state.providers().definition(choice.providerID())
            && state.providers().definition(choice.providerID())->logo;
        menu.engines.append({choice, description.shortName + QStringLiteral("  —  ") + description.place, local,
            hasLogo ? choice.providerID() : QString()});
    }
    // Both the id and the name are needed, the id to look up and toggle the permission and the
    // name for the row's title. If either is empty, frontApp stays unset and the menu has no row
    // for the app.
    if (front && !front->desktopEntryId.isEmpty() && !front->name.isEmpty())
        menu.frontApp = FrontApp {front->desktopEntryId, front->name, state.apps().isAllowed(front->desktopEntryId)};
    menu.updateVersion = std::move(updateVersion);
    return menu;
}

} // namespace scrivlet
