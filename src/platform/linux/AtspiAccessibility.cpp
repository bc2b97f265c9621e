#include "platform/linux/AtspiAccessibility.h"

#include "platform/linux/AtspiCall.h"
#include "platform/linux/AtspiElement.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QPointer>
#include <QTimer>

#include <atspi/atspi.h>

namespace scrivlet {
namespace {

constexpr int messagingTimeoutMilliseconds = 1000;
// How long after the bus comes on the applications are given to join it.
constexpr int busSettleMilliseconds = 500;

const QString busService = QStringLiteral("org.a11y.Bus");
const QString busPath = QStringLiteral("/org/a11y/bus");
const QString statusInterface = QStringLiteral("org.a11y.Status");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

// How many of an application's latest focus announcements are kept, for the text input among them.
constexpr qsizetype recentFocusLimit = 4;

// The focus events of toolkits old and new.
constexpr const char* focusEventTypes[] = {"object:state-changed:focused", "focus:"};

QByteArray busNameOf(AtspiAccessible* accessible)
{
    const AtspiApplication* application = accessible ? accessible->parent.app : nullptr;
    return application && application->bus_name ? QByteArray(application->bus_name) : QByteArray();
}

bool isOwnProcess(AtspiAccessible* accessible)
{
    return AtspiCall::processIdOf(accessible) == QCoreApplication::applicationPid();
}

} // namespace

AtspiAccessibility::AtspiAccessibility(QObject* parent)
    : Accessibility(parent)
{
    // The bus's switch lives on the session bus: without one (or with another user's) the switch
    // can be neither read nor thrown, and libatspi's set-up would end the program.
    if (!QDBusConnection::sessionBus().isConnected())
        return;
    // 0: set up now; 1: already set up (by another user of libatspi in this process); otherwise no
    // accessibility bus could be reached.
    const int setUp = atspi_init();
    m_available = setUp == 0 || setUp == 1;
    if (!m_available)
        return;
    // -1: no longer grace period for applications that started a moment ago.
    atspi_set_timeout(messagingTimeoutMilliseconds, -1);

    // libatspi dispatches through the default GLib main context. Qt's event loop runs it when Qt
    // uses the GLib dispatcher (the norm on Linux); otherwise it is run from a timer.
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    if (!dispatcher || !dispatcher->inherits("QEventDispatcherGlib")) {
        m_glibPump = new QTimer(this);
        connect(m_glibPump, &QTimer::timeout, this, [] {
            while (g_main_context_iteration(nullptr, FALSE)) { }
        });
        m_glibPump->start(5);
    }

    m_listener = atspi_event_listener_new(&AtspiAccessibility::focusEvent, this, nullptr);
    for (const char* type : focusEventTypes)
        atspi_event_listener_register(m_listener, type, nullptr);

    QDBusConnection::sessionBus().connect(busService, busPath, propertiesInterface, QStringLiteral("PropertiesChanged"),
        this, SLOT(statusPropertiesChanged(QString, QVariantMap, QStringList)));
    // The switch's first answer is announced like a change, unless an announcement came first.
    askEnabled(this, [this](bool enabled) {
        if (enabled)
            emit enabledChanged(true);
    });
    learnCurrentFocus();
}

AtspiAccessibility::~AtspiAccessibility()
{
    if (!m_available)
        return;
    m_lookupCancel.cancel();
    for (const char* type : focusEventTypes)
        atspi_event_listener_deregister(m_listener, type, nullptr);
    g_object_unref(m_listener);
    if (m_focused)
        g_object_unref(m_focused);
    for (AtspiAccessible* focused : std::as_const(m_focusByApplication))
        g_object_unref(focused);
    for (AtspiAccessible* left : std::as_const(m_leftFocus))
        g_object_unref(left);
    for (const QList<AtspiAccessible*>& recent : std::as_const(m_recentFocus)) {
        for (AtspiAccessible* element : recent)
            g_object_unref(element);
    }
}

void AtspiAccessibility::remember(AtspiAccessible* accessible)
{
    if (m_focused)
        g_object_unref(m_focused);
    m_focused = static_cast<AtspiAccessible*>(g_object_ref(accessible));
    const QByteArray busName = busNameOf(accessible);
    AtspiAccessible*& ofApplication = m_focusByApplication[busName];
    if (ofApplication)
        g_object_unref(ofApplication);
    ofApplication = static_cast<AtspiAccessible*>(g_object_ref(accessible));
    if (AtspiAccessible* left = m_leftFocus.take(busName))
        g_object_unref(left);
    // libatspi hands out one object per element, so an element announced again is found by its
    // address. Nothing is asked of the application here: its answers are awaited only when needed.
    QList<AtspiAccessible*>& recent = m_recentFocus[busName];
    if (recent.removeOne(accessible))
        g_object_unref(accessible);
    recent.prepend(static_cast<AtspiAccessible*>(g_object_ref(accessible)));
    while (recent.size() > recentFocusLimit)
        g_object_unref(recent.takeLast());
}

void AtspiAccessibility::forget(AtspiAccessible* accessible)
{
    if (accessible == m_focused) {
        g_object_unref(m_focused);
        m_focused = nullptr;
    }
    const QByteArray busName = busNameOf(accessible);
    const auto ofApplication = m_focusByApplication.find(busName);
    if (ofApplication != m_focusByApplication.end() && *ofApplication == accessible) {
        g_object_unref(*ofApplication);
        m_focusByApplication.erase(ofApplication);
        // The application's own focus went and nothing else in it took it: its window lost it.
        AtspiAccessible*& left = m_leftFocus[busName];
        if (left)
            g_object_unref(left);
        left = static_cast<AtspiAccessible*>(g_object_ref(accessible));
    }
}

QCoro::Task<> AtspiAccessibility::learnCurrentFocus()
{
    const CancelToken token = m_lookupCancel;
    ++m_pendingLookups;
    co_await AtspiFocusLookup::lookUp([this](const AtspiFocusLookup::Found& found) { adopt(found); }, token);
    if (token.isCancelled())
        co_return;
    --m_pendingLookups;
    emit focusChanged();
}

void AtspiAccessibility::adopt(const AtspiFocusLookup::Found& found)
{
    if (m_focusByApplication.contains(found.busName))
        return;
    // The lookup names the element by its place; libatspi's own handle for it is found by
    // following that place down (a few calls to the application that has just answered).
    AtspiAccessible* desktop = atspi_get_desktop(0);
    if (!desktop)
        return;
    AtspiAccessible* element = nullptr;
    AtspiCall countCall;
    const int count = atspi_accessible_get_child_count(desktop, countCall.error());
    for (int index = 0; index < count && !element; ++index) {
        AtspiCall call;
        AtspiAccessible* application = atspi_accessible_get_child_at_index(desktop, index, call.error());
        if (application && busNameOf(application) == found.busName)
            element = application;
        else if (application)
            g_object_unref(application);
    }
    g_object_unref(desktop);
    for (const int index : found.childIndexes) {
        if (!element)
            return;
        AtspiCall call;
        AtspiAccessible* child = atspi_accessible_get_child_at_index(element, index, call.error());
        g_object_unref(element);
        element = child;
    }
    if (!element)
        return;
    // The latest focus heard of stays the latest.
    AtspiAccessible* heard = m_focused ? static_cast<AtspiAccessible*>(g_object_ref(m_focused)) : nullptr;
    remember(element);
    g_object_unref(element);
    if (heard) {
        g_object_unref(m_focused);
        m_focused = heard;
    }
}

bool AtspiAccessibility::isLearningFocus()
{
    return m_pendingLookups > 0;
}

void AtspiAccessibility::focusEvent(AtspiEvent* event, void* self)
{
    auto* accessibility = static_cast<AtspiAccessibility*>(self);
    const bool gained = QByteArray(event->type).startsWith("focus:") || event->detail1 == 1;
    if (event->source) {
        if (gained)
            accessibility->remember(event->source);
        else
            accessibility->forget(event->source);
    }
    g_boxed_free(ATSPI_TYPE_EVENT, event);
    emit accessibility->focusChanged();
}

namespace {

QDBusMessage isEnabledQuestion()
{
    QDBusMessage get = QDBusMessage::createMethodCall(busService, busPath, propertiesInterface, QStringLiteral("Get"));
    get << statusInterface << QStringLiteral("IsEnabled");
    return get;
}

// A question the bus did not answer in its time says nothing about the switch: on a busy desktop
// the bus can be slower than that.
bool wentUnanswered(const QDBusMessage& reply)
{
    if (reply.type() != QDBusMessage::ErrorMessage)
        return false;
    const QDBusError::ErrorType error = QDBusError(reply).type();
    return error == QDBusError::NoReply || error == QDBusError::Timeout;
}

bool isEnabledAnswer(const QDBusMessage& reply)
{
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    return reply.arguments().constFirst().value<QDBusVariant>().variant().toBool();
}

} // namespace

void AtspiAccessibility::askEnabled(QObject* context, std::function<void(bool)> answer)
{
    if (!m_available) {
        QTimer::singleShot(0, context, [answer = std::move(answer)] { answer(false); });
        return;
    }
    const QDBusPendingCall call
        = QDBusConnection::sessionBus().asyncCall(isEnabledQuestion(), messagingTimeoutMilliseconds);
    auto* watcher = new QDBusPendingCallWatcher(call, context);
    const QPointer<AtspiAccessibility> self(this);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
        [self, answer = std::move(answer)](QDBusPendingCallWatcher* finished) {
            finished->deleteLater();
            const QDBusMessage reply = finished->reply();
            // Unanswered, the switch is as last heard.
            if (wentUnanswered(reply)) {
                answer(self && self->m_enabled);
                return;
            }
            const bool enabled = isEnabledAnswer(reply);
            if (self)
                self->m_enabled = enabled;
            answer(enabled);
        });
}

void AtspiAccessibility::enable(QObject* context, std::function<void(bool)> done)
{
    if (!m_available) {
        QTimer::singleShot(0, context, [done = std::move(done)] { done(false); });
        return;
    }
    QDBusMessage set = QDBusMessage::createMethodCall(busService, busPath, propertiesInterface, QStringLiteral("Set"));
    set << statusInterface << QStringLiteral("IsEnabled") << QVariant::fromValue(QDBusVariant(true));
    const QDBusPendingCall call = QDBusConnection::sessionBus().asyncCall(set, messagingTimeoutMilliseconds);
    auto* watcher = new QDBusPendingCallWatcher(call, context);
    const QPointer<AtspiAccessibility> self(this);
    const QPointer<QObject> asker(context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
        [self, asker, done = std::move(done)](QDBusPendingCallWatcher* finished) mutable {
            finished->deleteLater();
            // The switch as it is now, whatever the Set answered.
            if (self && asker)
                self->askEnabled(asker, std::move(done));
        });
}

void AtspiAccessibility::statusPropertiesChanged(
    const QString& interfaceName, const QVariantMap& changed, const QStringList&)
{
    if (interfaceName != statusInterface || !changed.contains(QStringLiteral("IsEnabled")))
        return;
    const bool enabled = changed.value(QStringLiteral("IsEnabled")).toBool();
    m_enabled = enabled;
    if (enabled) {
        // Applications join the bus on this same announcement and say nothing of a focus they
        // already have: they are asked once they had a moment to join.
        ++m_pendingLookups;
        QTimer::singleShot(busSettleMilliseconds, this, [this] {
            --m_pendingLookups;
            learnCurrentFocus();
        });
    }
    emit enabledChanged(enabled);
}

AccessibleElementPointer AtspiAccessibility::wrap(AtspiAccessible* accessible)
{
    if (!accessible)
        return nullptr;
    if (isOwnProcess(accessible)) {
        g_object_unref(accessible);
        return nullptr;
    }
    return std::make_shared<AtspiElement>(
        accessible, [this](AtspiAccessible* application) { return focusWithin(application); });
}

AccessibleElementPointer AtspiAccessibility::stillFocused(AtspiAccessible* accessible)
{
    if (!accessible)
        return nullptr;
    AccessibleElementPointer element = wrap(static_cast<AtspiAccessible*>(g_object_ref(accessible)));
    if (!element || element->isFocused() != true)
        return nullptr;
    return element;
}

AccessibleElementPointer AtspiAccessibility::focusedElement()
{
    if (AccessibleElementPointer element = stillFocused(m_focused))
        return element;
    // Back in a window whose application sent no new focus event.
    const QList<AtspiAccessible*> remembered = m_focusByApplication.values();
    for (AtspiAccessible* focused : remembered) {
        if (focused == m_focused)
            continue;
        if (AccessibleElementPointer element = stillFocused(focused))
            return element;
    }
    return nullptr;
}

AccessibleElementPointer AtspiAccessibility::focusWithin(AtspiAccessible* accessible)
{
    return stillFocused(m_focusByApplication.value(busNameOf(accessible)));
}

AccessibleElementPointer AtspiAccessibility::announcedFocus(const RunningApplication& application)
{
    if (application.processId == 0)
        return nullptr;
    // An application's bus name is in one of the two at most.
    for (const QHash<QByteArray, AtspiAccessible*>* announced : {&m_focusByApplication, &m_leftFocus}) {
        for (AtspiAccessible* element : *announced) {
            if (AtspiCall::processIdOf(element) == application.processId)
                return wrap(static_cast<AtspiAccessible*>(g_object_ref(element)));
        }
    }
    return nullptr;
}

AccessibleElementPointer AtspiAccessibility::focusedTextInput(const RunningApplication& application)
{
    if (application.processId == 0)
        return nullptr;
    for (const QList<AtspiAccessible*>& recent : std::as_const(m_recentFocus)) {
        if (recent.isEmpty() || AtspiCall::processIdOf(recent.first()) != application.processId)
            continue;
        for (AtspiAccessible* element : recent) {
            AccessibleElementPointer wrapped = wrap(static_cast<AtspiAccessible*>(g_object_ref(element)));
            if (wrapped && isTextInputRole(wrapped->role()) && wrapped->isFocused() == true)
                return wrapped;
        }
        return nullptr;
    }
    return nullptr;
}

AccessibleElementPointer AtspiAccessibility::applicationElement(const RunningApplication& application)
{
    if (!m_available || application.processId == 0 || application.processId == QCoreApplication::applicationPid())
        return nullptr;
    // An application that sent a focus event is found without a search of the bus.
    for (AtspiAccessible* focused : std::as_const(m_focusByApplication)) {
        if (AtspiCall::processIdOf(focused) != application.processId)
            continue;
        AtspiCall call;
        if (AtspiAccessible* root = atspi_accessible_get_application(focused, call.error()))
            return wrap(root);
    }
    AtspiAccessible* desktop = atspi_get_desktop(0);
    if (!desktop)
        return nullptr;
    AccessibleElementPointer found;
    AtspiCall countCall;
    const int count = atspi_accessible_get_child_count(desktop, countCall.error());
    for (int index = 0; index < count && !found; ++index) {
        AtspiCall call;
        AtspiAccessible* candidate = atspi_accessible_get_child_at_index(desktop, index, call.error());
        if (!candidate)
            continue;
        if (AtspiCall::processIdOf(candidate) == application.processId)
            found = wrap(candidate);
        else
            g_object_unref(candidate);
    }
    g_object_unref(desktop);
    return found;
}

} // namespace scrivlet
