#pragma once

#include <QPointer>
#include <QWidget>

class QVBoxLayout;

namespace scrivlet {

class RadioMark;
class Switch;
struct SettingsContext;
struct WritingAction;

// The Shortcuts pane: a recorder per writing action (on or off) and one for the palette, each
// validated for its owner, with the registration failures the fix coordinator last met; what a
// shortcut does (preview or replace at once), the keep-language switch, and "Reset to Defaults".
// The rows follow the action list, the palette shortcut and the failures.
class ShortcutsPane : public QWidget
{
    Q_OBJECT

public:
    explicit ShortcutsPane(SettingsContext& context, QWidget* parent = nullptr);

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

    SettingsContext& m_context;
    QVBoxLayout* m_rows = nullptr;
    RadioMark* m_preview = nullptr;
    RadioMark* m_instant = nullptr;
    Switch* m_keepLanguage = nullptr;
    bool m_rebuildPending = false;
};

} // namespace scrivlet
