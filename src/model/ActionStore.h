#pragma once

#include "model/WritingAction.h"

#include <QList>
#include <QObject>

#include <functional>
#include <optional>

namespace scrivlet {

class UserDefaults;

// The ordered list of writing actions every other part shows and runs, stored as a JSON array of
// actions (data) under "actions.v1". Built-ins the stored list lacks are merged in at load.
//
// Every editing operation that changes something saves at once; all but `update` then call
// `onChange`, which `update` calls only when the shortcut or the enabled flag changed. An id that
// names nothing does nothing and saves nothing. The operations never leave one shortcut on two
// actions, except `update`, which does not check (the panes assign shortcuts with `setShortcut`).
class ActionStore : public QObject
{
    Q_OBJECT

public:
    static constexpr const char* storageKey = "actions.v1";

    // Loads the list; writes nothing. A stored list that does not read (one bad element is
    // enough) gives the nine built-ins; the unreadable value is kept aside before the first save.
    explicit ActionStore(UserDefaults& defaults, QObject* parent = nullptr);

    const QList<WritingAction>& actions() const { return m_actions; }
    // Replaces the list without saving; tells observers only when it differs.
    void setActions(const QList<WritingAction>& actions);
    QList<WritingAction> enabledActions() const;
    // The first action with the id.
    std::optional<WritingAction> action(const QString& id) const;

    // Replaces the stored action with the same id.
    void update(const WritingAction& action);
    // Writes the whole list; calls `onChange` when asked, even when the list could not be encoded.
    void save(bool notify);
    // Appends an own action ("Reply politely") and returns it.
    WritingAction addNew();
    // Inserts a copy (new id, " copy" added to the name, no shortcut, not built-in) after the
    // first action with its id, or at the end, and returns it.
    WritingAction duplicate(const WritingAction& action);
    // Removes every action with the id; a built-in is never removed (only disabled).
    void remove(const QString& id);
    // The built-in's table values, keeping the enabled flag; its default shortcut unless another
    // action holds it.
    void resetToDefault(const QString& id);
    // Built-ins get their default shortcut back, every other action none.
    void resetAllShortcuts();
    // Moves the actions at `fromOffsets` (positions before the move), keeping their order, in
    // front of the action that stood at `toOffset`; the list length moves them to the end.
    void move(const QList<int>& fromOffsets, int toOffset);
    // Gives the action the shortcut (or none); any other action holding it loses it.
    void setShortcut(const std::optional<KeyCombo>& shortcut, const QString& actionID);

    // Called after a save that was asked to notify, synchronously: the set of global shortcuts
    // may have changed. The shell sets it once at launch.
    std::function<void()> onChange;

signals:
    void actionsChanged();

private:
    void load();
    qsizetype indexOf(const QString& id) const;
    // Takes the list if it differs, tells observers and saves; false when nothing changed.
    bool apply(const QList<WritingAction>& actions, bool notify);

    UserDefaults& m_defaults;
    QList<WritingAction> m_actions;
    // The stored value did not read and is still under the key, not yet kept aside.
    bool m_unreadableValueStored = false;
};

} // namespace scrivlet
