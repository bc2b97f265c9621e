/*
 * Keeps the list of writing actions in memory and mirrors it to UserDefaults as one JSON array.
 * The constructor loads the list, and the editing operations then follow one path: copy m_actions,
 * change the copy and hand it to apply(), which compares, replaces, signals and saves. Because of
 * that comparison an edit must never touch m_actions directly, or apply() would see no difference
 * and skip both the signal and the save. A flag set at load tells the first successful save to
 * keep an unreadable stored value aside.
 */
#include "model/ActionStore.h"

#include "core/UserDefaults.h"
#include "model/UnreadableValue.h"

#include <QUuid>

#include <algorithm>

namespace scrivlet {
namespace {

const QString key = QString::fromLatin1(ActionStore::storageKey);

// All or nothing: one element that fails to decode gives up the whole list, so load() never works
// with a partial list that the next save would write over the full one.
std::optional<QList<WritingAction>> decodeActions(const QByteArray& bytes)
{
    const std::optional<OrderedJson> json = parseStoredJson(bytes);
    if (!json || !json->is_array())
        return std::nullopt;
    QList<WritingAction> actions;
    for (const OrderedJson& element : *json) {
        Expected<WritingAction, StoredJsonError> action = WritingAction::fromJson(element);
        if (!action)
            return std::nullopt;
        actions.append(std::move(action).value());
    }
    return actions;
}

bool holdsShortcut(const QList<WritingAction>& actions, const KeyCombo& shortcut)
{
    return std::any_of(
        actions.begin(), actions.end(), [&](const WritingAction& action) { return action.shortcut == shortcut; });
}

QString newActionID()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

} // namespace

ActionStore::ActionStore(UserDefaults& defaults, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
{
    load();
}

void ActionStore::load()
{
    // A missing key and an unreadable value both give the built-ins, but only the second sets the
    // flag, since only then is there something under the key to keep.
    if (!m_defaults.contains(key)) {
        m_actions = WritingAction::builtIns();
        return;
    }
    const std::optional<QByteArray> bytes = m_defaults.data(key);
    const std::optional<QList<WritingAction>> stored = bytes ? decodeActions(*bytes) : std::nullopt;
    if (!stored) {
        m_actions = WritingAction::builtIns();
        m_unreadableValueStored = true;
        return;
    }
    // Stored actions stay as stored; built-ins added in a later version reach existing users,
    // without a shortcut someone already holds.
    m_actions = *stored;
    // Both checks look at the list as it grows, so a built-in appended earlier in this loop also
    // counts as the holder of its shortcut. Missing built-ins go to the end and leave the user's
    // order alone.
    for (WritingAction builtIn : WritingAction::builtIns()) {
        if (indexOf(builtIn.id) >= 0)
            continue;
        if (builtIn.shortcut && holdsShortcut(m_actions, *builtIn.shortcut))
            builtIn.shortcut.reset();
        m_actions.append(builtIn);
    }
}

void ActionStore::setActions(const QList<WritingAction>& actions)
{
    if (actions == m_actions)
        return;
    m_actions = actions;
    emit actionsChanged();
}

QList<WritingAction> ActionStore::enabledActions() const
{
    QList<WritingAction> enabled;
    std::copy_if(m_actions.begin(), m_actions.end(), std::back_inserter(enabled),
        [](const WritingAction& action) { return action.isEnabled; });
    return enabled;
}

std::optional<WritingAction> ActionStore::action(const QString& id) const
{
    const qsizetype index = indexOf(id);
    return index >= 0 ? std::optional(m_actions[index]) : std::nullopt;
}

qsizetype ActionStore::indexOf(const QString& id) const
{
    const auto found = std::find_if(
        m_actions.begin(), m_actions.end(), [&](const WritingAction& action) { return action.id == id; });
    return found == m_actions.end() ? -1 : found - m_actions.begin();
}

// The order matters to listeners: actionsChanged is emitted while the old list is still stored,
// then the new one is written, and onChange comes last. An equal list stops here, so an edit
// without effect neither signals nor writes.
bool ActionStore::apply(const QList<WritingAction>& actions, bool notify)
{
    if (actions == m_actions)
        return false;
    m_actions = actions;
    emit actionsChanged();
    save(notify);
    return true;
}

void ActionStore::update(const WritingAction& action)
{
    const qsizetype index = indexOf(action.id);
    if (index < 0)
        return;
    const WritingAction& current = m_actions[index];
    // Worked out against the old action, before apply() replaces the list. Changing only the name
    // or the instructions saves without calling onChange; changing the shortcut or switching the
    // action off calls it.
    const bool affectsShortcuts = current.shortcut != action.shortcut || current.isEnabled != action.isEnabled;
    QList<WritingAction> actions = m_actions;
    actions[index] = action;
    apply(actions, affectsShortcuts);
}

void ActionStore::save(bool notify)
{
    OrderedJson list = OrderedJson::array();
    for (const WritingAction& action : m_actions)
        list.push_back(action.toJson());
    if (const std::optional<QByteArray> bytes = encodeStoredJson(list)) {
        // Done only once the list has been encoded, and before setData() replaces the value under
        // the key, which would otherwise be lost. Clearing the flag keeps later saves from setting
        // aside a list this store wrote itself. When encoding fails, the stored value and the flag
        // both stay as they are.
        if (m_unreadableValueStored) {
            keepUnreadableValueAside(m_defaults, key);
            m_unreadableValueStored = false;
        }
        m_defaults.setData(key, *bytes);
    }
    if (notify && onChange)
        onChange();
}

WritingAction ActionStore::addNew()
{
    const WritingAction action {
        .id = newActionID(),
        .name = QStringLiteral("Reply politely"),
        .detail = QStringLiteral("Your own action."),
        .symbol = QStringLiteral("wand.and.stars"),
        .colorHex = QStringLiteral("47AED8"),
        .instructions = QStringLiteral("Rewrite the text as a short, polite reply. Keep the meaning."),
        .shortcut = std::nullopt,
        .engine = std::nullopt,
        .isBuiltIn = false,
        .isEnabled = true,
        .targetLanguage = std::nullopt,
        .creativity = 0.3,
    };
    apply(QList<WritingAction>(m_actions) << action, true);
    return action;
}

WritingAction ActionStore::duplicate(const WritingAction& original)
{
    WritingAction copy = original;
    copy.id = newActionID();
    copy.name = original.name + QStringLiteral(" copy");
    // The original keeps the shortcut; a copy holding it too would put one shortcut on two
    // actions.
    copy.shortcut.reset();
    copy.isBuiltIn = false;
    QList<WritingAction> actions = m_actions;
    const qsizetype index = indexOf(original.id);
    actions.insert(index >= 0 ? index + 1 : actions.size(), copy);
    apply(actions, true);
    return copy;
}

void ActionStore::remove(const QString& id)
{
    const qsizetype index = indexOf(id);
    if (index < 0 || m_actions[index].isBuiltIn)
        return;
    QList<WritingAction> actions = m_actions;
    actions.removeIf([&](const WritingAction& action) { return action.id == id; });
    apply(actions, true);
}

void ActionStore::resetToDefault(const QString& id)
{
    std::optional<WritingAction> restored = WritingAction::builtIn(id);
    const qsizetype index = indexOf(id);
    if (!restored || index < 0)
        return;
    restored->isEnabled = m_actions[index].isEnabled;
    // When the built-in has no default shortcut, two empty optionals compare equal, so any other
    // action without one counts as a holder. That is harmless, as the reset below then clears a
    // shortcut that is already empty.
    const bool heldElsewhere = std::any_of(m_actions.begin(), m_actions.end(),
        [&](const WritingAction& other) { return other.id != id && other.shortcut == restored->shortcut; });
    if (heldElsewhere)
        restored->shortcut.reset();
    QList<WritingAction> actions = m_actions;
    actions[index] = *restored;
    apply(actions, true);
}

void ActionStore::resetAllShortcuts()
{
    QList<WritingAction> actions = m_actions;
    for (WritingAction& action : actions) {
        // A duplicate of a built-in has an id of its own, so it is treated like any other own
        // action here and ends up without a shortcut.
        const std::optional<WritingAction> builtIn = WritingAction::builtIn(action.id);
        action.shortcut = builtIn ? builtIn->shortcut : std::nullopt;
    }
    apply(actions, true);
}

// Splits the list in one pass into the moved actions and the others before and after the target,
// all judged by their old positions, so no offset needs adjusting. With A, B, C, D, offsets 0 and
// 2 and target 3, `before` is B, `moved` is A, C and `after` is D, which gives B, A, C, D. The
// order within `fromOffsets` has no effect, and offsets outside the list are ignored.
void ActionStore::move(const QList<int>& fromOffsets, int toOffset)
{
    QList<WritingAction> before;
    QList<WritingAction> moved;
    QList<WritingAction> after;
    for (qsizetype index = 0; index < m_actions.size(); ++index) {
        if (fromOffsets.contains(int(index)))
            moved.append(m_actions[index]);
        else
            (index < toOffset ? before : after).append(m_actions[index]);
    }
    apply(before + moved + after, true);
}

void ActionStore::setShortcut(const std::optional<KeyCombo>& shortcut, const QString& actionID)
{
    const qsizetype target = indexOf(actionID);
    if (target < 0)
        return;
    QList<WritingAction> actions = m_actions;
    if (shortcut) {
        // The other holders lose the shortcut in the same copy that gives it to the target, so one
        // apply() signals and saves both changes together and no listener sees the shortcut on two
        // actions.
        for (qsizetype index = 0; index < actions.size(); ++index) {
            if (index != target && actions[index].shortcut == shortcut)
                actions[index].shortcut.reset();
        }
    }
    actions[target].shortcut = shortcut;
    apply(actions, true);
}

} // namespace scrivlet
