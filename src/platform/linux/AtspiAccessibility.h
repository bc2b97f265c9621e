#pragma once

#include "core/CancelToken.h"
#include "platform/Accessibility.h"
#include "platform/linux/AtspiFocusLookup.h"

#include <QHash>
#include <QVariantMap>

typedef struct _AtspiAccessible AtspiAccessible;
typedef struct _AtspiEvent AtspiEvent;
typedef struct _AtspiEventListener AtspiEventListener;

class QTimer;

namespace scrivlet {

// The accessibility service over libatspi and the session bus.
//
// Focus: libatspi delivers the applications' focus events through the GLib main context, which
// Qt's event loop runs on the main thread. The latest focused element of every application is
// kept, because switching windows does not always send a new focus event (Qt sends none when
// its window is activated again with the same widget focused). An element is only handed out
// while it still says it is focused.
//
// At start and when the bus comes on, the applications are also asked where their focus is now
// (AtspiFocusLookup, asynchronous): a focus that settled before we listened sends no event, and
// without it a focus taken away by the shortcut's grab would not be known to come back.
//
// Without a reachable accessibility bus (libatspi's set-up finds none) nothing of libatspi is used
// again: it ends the program on the first call that needs the bus. The bus's switch is read
// without waiting and kept (isEnabled answers from that).
//
// Calls: every libatspi call is a synchronous D-Bus call on the main thread, bounded to 1 s by
// the messaging timeout. Elements of this process are never handed out: our own accessibility
// bridge answers on this same thread, so a call to it would wait on itself until the timeout.
class AtspiAccessibility final : public Accessibility
{
    Q_OBJECT

public:
    explicit AtspiAccessibility(QObject* parent = nullptr);
    ~AtspiAccessibility() override;

    using Accessibility::enable;
    bool isAvailable() override { return m_available; }
    bool isEnabled() override { return m_enabled; }
    void askEnabled(QObject* context, std::function<void(bool)> answer) override;
    void enable(QObject* context, std::function<void(bool)> done) override;
    AccessibleElementPointer focusedElement() override;
    AccessibleElementPointer applicationElement(const RunningApplication& application) override;
    AccessibleElementPointer announcedFocus(const RunningApplication& application) override;
    AccessibleElementPointer focusedTextInput(const RunningApplication& application) override;
    bool isLearningFocus() override;

private slots:
    void statusPropertiesChanged(const QString& interfaceName, const QVariantMap& changed, const QStringList&);

private:
    static void focusEvent(AtspiEvent* event, void* self);
    AccessibleElementPointer wrap(AtspiAccessible* accessible);
    // The tracked focus of the application of `accessible`, when it is still focused.
    AccessibleElementPointer focusWithin(AtspiAccessible* accessible);
    AccessibleElementPointer stillFocused(AtspiAccessible* accessible);
    void remember(AtspiAccessible* accessible);
    void forget(AtspiAccessible* accessible);
    QCoro::Task<> learnCurrentFocus();
    // Takes an element found by the lookup as its application's focus, unless a focus event of
    // that application came first.
    void adopt(const AtspiFocusLookup::Found& found);

    // Whether libatspi found and reached the accessibility bus: without it, none of its calls may
    // be made (each would end the program).
    bool m_available = false;
    // The bus's switch as last heard: asked at start, then from its announcements and every ask.
    bool m_enabled = false;
    AtspiEventListener* m_listener = nullptr;
    // The latest focused element (a reference of our own), and every application's latest one,
    // keyed by the application's bus name.
    AtspiAccessible* m_focused = nullptr;
    QHash<QByteArray, AtspiAccessible*> m_focusByApplication;
    // The applications whose focus left them and has not come back, with the element it left (a
    // reference of our own), keyed by the application's bus name.
    QHash<QByteArray, AtspiAccessible*> m_leftFocus;
    // The last few elements each application announced as taking the focus, newest first, each
    // once (references of our own), keyed by the application's bus name.
    QHash<QByteArray, QList<AtspiAccessible*>> m_recentFocus;
    QTimer* m_glibPump = nullptr;
    // Lookups of the current focus started and not yet answered (a wait for the bus counts).
    int m_pendingLookups = 0;
    CancelToken m_lookupCancel;
};

} // namespace scrivlet
