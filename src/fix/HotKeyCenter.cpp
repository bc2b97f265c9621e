/*
 * Keeps one batch of global shortcuts live and runs the matching action on a press. Registering
 * releases the old batch, then files each binding as a live registration under a fresh ID or as a
 * failure under its name. A press comes back with a signature, which filters out other owners, and
 * the ID that finds the action.
 */
#include "fix/HotKeyCenter.h"

#include "platform/Desktop.h"

#include <QSet>

namespace scrivlet {

QString HotKeyCenter::RegistrationError::message() const
{
    if (kind == Kind::InUse)
        return QStringLiteral("Another app is already using this shortcut.");
    return QStringLiteral("Linux couldn’t register this shortcut (error %1).").arg(status);
}

HotKeyCenter::HotKeyCenter(GlobalShortcuts& shortcuts, QObject* parent)
    : QObject(parent)
    , m_shortcuts(shortcuts)
{ }

HotKeyCenter& HotKeyCenter::shared()
{
    static HotKeyCenter center(Desktop::system().shortcuts);
    return center;
}

void HotKeyCenter::registerBindings(const QList<Binding>& bindings)
{
    // The old grabs go first, or a combination kept from the last batch could be refused as
    // already in use.
    unregisterAll();
    // A second connection would run the action twice for each press.
    if (!m_handlerInstalled) {
        // Installed once per run and never removed.
        connect(&m_shortcuts, &GlobalShortcuts::pressed, this, &HotKeyCenter::handlePress);
        m_handlerInstalled = true;
    }
    QSet<KeyCombo> seen;
    for (const Binding& binding : bindings) {
        if (seen.contains(binding.combo)) {
            m_failures.insert(binding.name, RegistrationError::inUse());
            continue;
        }
        // Marked before the grab is tried, so a later duplicate is reported as in use even if this
        // attempt fails.
        seen.insert(binding.combo);
        // A refused grab uses up its ID too: if the second of three fails, 1 and 3 are live and
        // the next batch starts at 4.
        const std::uint32_t id = m_nextID++;
        const GlobalShortcuts::Grab grab
            = m_shortcuts.grab(binding.combo.keyCode, binding.combo.modifierMask, {signature, id});
        // A grabbed status without a handle counts as a failure, since it could not be released
        // later.
        if (grab.status == GlobalShortcuts::grabbedStatus && grab.handle)
            m_registrations.insert(id, {*grab.handle, binding.name, binding.action});
        else if (grab.status == GlobalShortcuts::inUseStatus)
            m_failures.insert(binding.name, RegistrationError::inUse());
        else
            m_failures.insert(binding.name, RegistrationError::failed(grab.status));
    }
}

void HotKeyCenter::unregisterAll()
{
    for (const Registration& registration : std::as_const(m_registrations))
        m_shortcuts.ungrab(registration.handle);
    m_registrations.clear();
    m_failures.clear();
}

void HotKeyCenter::fire(std::uint32_t id)
{
    const auto found = m_registrations.constFind(id);
    if (found == m_registrations.constEnd())
        return;
    // A copy: the action may register the shortcuts again, which replaces the table.
    const std::function<void()> action = found->action;
    // Calling an empty std::function would throw.
    if (action)
        action();
}

HotKeyCenter::PressOutcome HotKeyCenter::handlePress(ShortcutIdentifier identifier)
{
    if (identifier.signature != signature)
        return PressOutcome::NotHandled;
    fire(identifier.id);
    return PressOutcome::Handled;
}

} // namespace scrivlet
