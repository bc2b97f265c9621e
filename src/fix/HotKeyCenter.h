#pragma once

#include "model/KeyCombo.h"
#include "platform/GlobalShortcuts.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>

namespace scrivlet {

// The program's global shortcuts: registers a whole batch of bindings at a time (replacing the
// previous batch), runs a binding's action on the main thread when its combination is pressed in
// any application, and remembers why the system refused a binding, for the Shortcuts pane.
class HotKeyCenter : public QObject
{
    Q_OBJECT

public:
    // Why a binding is not live.
    struct RegistrationError
    {
        enum class Kind { Failed, InUse };

        Kind kind = Kind::InUse;
        std::int32_t status = 0; // the display server's status code, for Failed

        static RegistrationError failed(std::int32_t status) { return {Kind::Failed, status}; }
        static RegistrationError inUse() { return {Kind::InUse, 0}; }

        QString message() const;
        bool operator==(const RegistrationError& other) const
        {
            return kind == other.kind && (kind == Kind::InUse || status == other.status);
        }
    };

    // One shortcut of a batch: a writing action's id or "palette", its combination, and what to
    // run on the main thread when it is pressed.
    struct Binding
    {
        QString name;
        KeyCombo combo;
        std::function<void()> action;
    };

    // How a press was answered: a press of another owner's registration is left to others.
    enum class PressOutcome { Handled, NotHandled };

    // The signature of this program's registrations ("SCVD").
    static constexpr std::uint32_t signature = 0x53435644;

    explicit HotKeyCenter(GlobalShortcuts& shortcuts, QObject* parent = nullptr);

    // The program's center, on the desktop's global shortcuts; made on first use.
    static HotKeyCenter& shared();

    // Removes the previous batch, then registers every binding in order. Two bindings with the
    // same combination: the first is registered, each later one is `inUse` without asking the
    // system. The outcome per binding is in `failures()` afterwards; nothing is thrown.
    void registerBindings(const QList<Binding>& bindings);
    // Removes every registered shortcut, and the failures of the last batch.
    void unregisterAll();
    // The failures of the last batch, by binding name.
    const QMap<QString, RegistrationError>& failures() const { return m_failures; }

    // Runs the action registered under `id`; nothing when there is none (a press left over from
    // an earlier batch).
    void fire(std::uint32_t id);
    // Answers a press reported by the system.
    PressOutcome handlePress(ShortcutIdentifier identifier);

private:
    struct Registration
    {
        GlobalShortcuts::Handle handle;
        QString name;
        std::function<void()> action;
    };

    GlobalShortcuts& m_shortcuts;
    QHash<std::uint32_t, Registration> m_registrations;
    // The id of the next attempt that reaches the system; never reused in a run.
    std::uint32_t m_nextID = 1;
    bool m_handlerInstalled = false;
    QMap<QString, RegistrationError> m_failures;
};

} // namespace scrivlet
