#pragma once

#include "settings/common/SettingsPage.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace scrivlet {

class ActionStore;
class FixCoordinator;
class GlobalShortcuts;
class Preferences;
class RadioMark;
class SettingsNavigation;
class ShortcutRecording;
class Switch;
class WindowOpener;
struct SettingsContext;
struct WritingAction;

// What the Shortcuts pane reads and changes: the writing actions, the preferences, the recorders'
// count, the fix coordinator's registration failures, the desktop's global shortcuts (for trial
// grabs), the beep, and the window's navigation and the program's windows (for a new action).
struct ShortcutsServices
{
    ActionStore& actions;
    Preferences& prefs;
    ShortcutRecording& recording;
    FixCoordinator& coordinator;
    GlobalShortcuts& shortcuts;
    std::function<void()> beep;
    SettingsNavigation& navigation;
    WindowOpener& windows;

    static ShortcutsServices of(SettingsContext& context);
};

// The Shortcuts pane: a recorder per writing action (on or off) and one for the palette, each
// validated for its owner, with the registration failures the fix coordinator last met; what a
// shortcut does (preview or replace at once), the keep-language switch, and "Reset to Defaults".
// The rows follow the action list, the palette shortcut and the failures.
class ShortcutsPane : public QWidget
{
    Q_OBJECT

public:
    explicit ShortcutsPane(ShortcutsServices services, QWidget* parent = nullptr);

    // Every action's shortcut back to its default, the palette's to Ctrl+Alt+Space.
    void resetShortcuts();

private:
    // Rebuilds the shortcut rows on a later turn (after the change that asked for it has run).
    void scheduleRebuild();
    void rebuildRows();
    QWidget* actionRow(const WritingAction& action);
    QWidget* paletteRow();
    QWidget* choicesCard();
    void showChoices();

    ShortcutsServices m_services;
    QVBoxLayout* m_rows = nullptr;
    RadioMark* m_preview = nullptr;
    RadioMark* m_instant = nullptr;
    Switch* m_keepLanguage = nullptr;
    bool m_rebuildPending = false;
};

// The Shortcuts pane as the settings window lists it.
class ShortcutsPage final : public SettingsPage
{
public:
    SettingsPane pane() const override { return SettingsPane::Shortcuts; }
    QString title() const override { return QStringLiteral("Shortcuts"); }
    QString symbol() const override { return QStringLiteral("keyboard.fill"); }
    QString colorHex() const override { return QStringLiteral("4F8FF0"); }
    QStringList keywords() const override;
    QWidget* makeWidget(SettingsContext& context) const override
    {
        return new ShortcutsPane(ShortcutsServices::of(context));
    }
};

} // namespace scrivlet
