#pragma once

#include "model/EngineChoice.h"
#include "model/KeyCombo.h"
#include "model/WritingAction.h"
#include "shell/SettingsPane.h"

#include <QDateTime>
#include <QKeySequence>
#include <QList>
#include <QLocale>
#include <QString>

#include <optional>

namespace scrivlet {

class AppState;
struct RunningApplication;

// What one status-menu row does when chosen, with the values captured when the menu was built.
struct MenuCommand
{
    enum class Kind {
        None,
        ShowAccessibilityAlert,
        ShowSettings, // pane: none keeps the pane shown last
        RunAction, // id
        TogglePalette,
        Resume,
        PauseForAnHour,
        PauseUntilTomorrow,
        ToggleApp, // id, name, wasAllowed
        ShowHistory,
        ShowUpdate,
        CheckForUpdates,
        ShowSupport,
        ShowAbout,
        ChooseEngine, // engine
        Quit,
    };

    Kind kind = Kind::None;
    std::optional<SettingsPane> pane;
    QString id;
    QString name;
    bool wasAllowed = false;
    std::optional<EngineChoice> engine;

    bool operator==(const MenuCommand&) const = default;
};

// One row of the status menu, as built from the state when the menu opens.
struct MenuRow
{
    enum class Kind { Header, Separator, Item, Submenu };

    Kind kind = Kind::Item;
    QString title;
    QString symbol;
    bool enabled = true;
    bool checked = false;
    // The keys shown beside the title; a writing action's shortcut is global and registered
    // elsewhere, Settings and Quit are the windows' own keys.
    QKeySequence keys;
    // A provider entry's id, whose logo stands in for the symbol when it has one.
    QString providerLogo;
    MenuCommand command;
    QList<MenuRow> children;

    static MenuRow header() { return {Kind::Header}; }
    static MenuRow separator() { return {Kind::Separator}; }

    bool operator==(const MenuRow&) const = default;
};

// Everything the status menu shows, read from the program when the menu opens.
struct StatusMenuState
{
    struct FrontApp
    {
        QString id;
        QString name;
        bool allowed = true;
    };
    struct Engine
    {
        EngineChoice choice;
        QString title; // shortName + "  —  " + place
        bool onThisComputer = false;
        QString providerLogo; // the provider's id for a provider entry, else empty
    };

    bool trusted = true;
    // Whether there is an accessibility bus at all (without one there is nothing to allow).
    bool busAvailable = true;
    bool defaultUsable = false;
    std::optional<QDateTime> pausedUntil;
    QDateTime now;
    // The "fix" action, the built-in one standing in when the user deleted it.
    WritingAction fixAction;
    std::optional<KeyCombo> paletteShortcut;
    QList<WritingAction> enabledActions;
    // "Model: " + the default's short name, or "Model".
    QString modelTitle;
    QList<Engine> engines;
    std::optional<EngineChoice> defaultEngine;
    // The app in front when it is another app with an id and a name.
    std::optional<FrontApp> frontApp;
    // The version of a known update.
    std::optional<QString> updateVersion;

    bool isPaused() const;

    // The same read from the running program; `front` is the app that was in front when the menu
    // opened, none when none was or it was this program.
    static StatusMenuState from(AppState& state, const std::optional<RunningApplication>& front, QDateTime now,
        std::optional<QString> updateVersion);
};

// The menu's rows, in order: header, the permission and model prompts, the fix items, the pause,
// the per-app switch, the windows, Quit.
QList<MenuRow> statusMenuRows(const StatusMenuState& state, const QLocale& locale = QLocale());

// The end of a pause as the menu shows it, in local time: the short time alone when it falls on
// today's local date, else the abbreviated date and the short time.
QString pauseEndText(const QDateTime& until, const QDateTime& now, const QLocale& locale = QLocale());

} // namespace scrivlet
