/*
 * Finds focused elements by walking down from each application's active window with asynchronous
 * D-Bus calls made through Qt, not libatspi. lookUp gets the accessibility bus's address from the
 * session bus, connects, reads the applications from the registry and starts one searchApplication
 * for each. A search picks the first active window and goes down level by level until an element
 * says it is focused, then reports the child indexes that lead to it. A failed reply reads as "no
 * children" or "state not set", so it closes one branch and not the whole search. The searches
 * share one token, checked before a result is reported.
 */
#include "platform/linux/AtspiFocusLookup.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>

#include <QCoroDBusPendingCall>

#include <atspi/atspi-constants.h>

#include <vector>

namespace scrivlet::AtspiFocusLookup {
namespace {

// Bounds one call, not a search. Questions of one level are sent together, so their timeouts
// overlap, but those of successive levels add up.
constexpr int callTimeoutMilliseconds = 1000;

const QString accessibleInterface = QStringLiteral("org.a11y.atspi.Accessible");
const QString rootPath = QStringLiteral("/org/a11y/atspi/accessible/root");

// An element on the bus: the connection that serves it and its object path.
struct Reference
{
    QString service;
    QString path;
};

// An element met on the way down, with its place below the application's element.
struct Queued
{
    Reference element;
    // {0, 2, 1} is window 0, its child 2, then that one's child 1. Carried along so that a hit can
    // be reported without walking back up.
    QList<int> childIndexes;
};

// Sends the question right away; awaiting the returned call only collects the answer. This lets
// callers send many before they wait.
QDBusPendingCall ask(QDBusConnection& bus, const Reference& element, const QString& method)
{
    return bus.asyncCall(QDBusMessage::createMethodCall(element.service, element.path, accessibleInterface, method),
        callTimeoutMilliseconds);
}

// Errors and timeouts arrive as another message type. The check for arguments makes constFirst
// valid for callers.
bool answered(const QDBusMessage& reply)
{
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty();
}

// The reply is an array of (bus name, object path) pairs. Their order is kept, since a position
// here becomes a child index, and each child brings its own bus name.
QList<Reference> childrenIn(const QDBusMessage& reply)
{
    QList<Reference> children;
    if (!answered(reply))
        return children;
    const QDBusArgument argument = reply.arguments().constFirst().value<QDBusArgument>();
    argument.beginArray();
    while (!argument.atEnd()) {
        Reference child;
        QDBusObjectPath path;
        argument.beginStructure();
        argument >> child.service >> path;
        argument.endStructure();
        child.path = path.path();
        children.append(child);
    }
    argument.endArray();
    return children;
}

bool hasState(const QDBusMessage& reply, AtspiStateType state)
{
    if (!answered(reply))
        return false;
    const QList<uint> words = qdbus_cast<QList<uint>>(reply.arguments().constFirst());
    // States are bits spread over 32-bit words: state 40 would be bit 8 of word 1. A list too
    // short to hold the bit means the state is not set.
    const int bit = int(state);
    return words.size() > bit / 32 && (words[bit / 32] >> (bit % 32) & 1u) != 0;
}

// Parameters are taken by value because the coroutine outlives the expression that starts it.
// Without an answer the result is false and the application is searched like any other.
QCoro::Task<bool> isOwnProcess(QDBusConnection bus, QString service)
{
    QDBusMessage question = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
        QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus"),
        QStringLiteral("GetConnectionUnixProcessID"));
    question << service;
    const QDBusMessage reply = co_await bus.asyncCall(question, callTimeoutMilliseconds);
    co_return answered(reply) && reply.arguments().constFirst().toLongLong() == QCoreApplication::applicationPid();
}

// The focused element of one application's active window.
QCoro::Task<> searchApplication(
    QDBusConnection bus, Reference application, std::function<void(const Found&)> found, CancelToken token)
{
    if (co_await isOwnProcess(bus, application.service) || token.isCancelled())
        co_return;
    const QList<Reference> windows = childrenIn(co_await ask(bus, application, QStringLiteral("GetChildren")));
    QList<QDBusPendingCall> windowStates;
    for (const Reference& window : windows)
        windowStates.append(ask(bus, window, QStringLiteral("GetState")));
    QList<Queued> level;
    // Answers are read in window order and the first active window ends the loop. With none
    // active, the level stays empty and nothing is reported.
    for (qsizetype index = 0; index < windowStates.size() && level.isEmpty(); ++index) {
        const QDBusMessage state = co_await windowStates[index];
        if (token.isCancelled())
            co_return;
        if (hasState(state, ATSPI_STATE_ACTIVE))
            level.append({windows[index], {int(index)}});
    }

    // One level at a time, each level's questions all sent before the first answer is awaited.
    int examined = 0;
    bool windowLevel = true;
    while (!level.isEmpty() && examined < searchLimit) {
        // With 790 examined and 30 waiting, only the first 10 are kept, so the limit of 800 holds
        // exactly.
        if (level.size() > searchLimit - examined)
            level.resize(searchLimit - examined);
        examined += int(level.size());
        // Both lists run parallel to `level`: the same index means the same element.
        QList<QDBusPendingCall> states;
        QList<QDBusPendingCall> children;
        for (const Queued& queued : std::as_const(level)) {
            states.append(ask(bus, queued.element, QStringLiteral("GetState")));
            children.append(ask(bus, queued.element, QStringLiteral("GetChildren")));
        }
        QList<Queued> next;
        // Reading in order makes the result predictable: the element nearest the window wins, and
        // within a level the earliest.
        for (qsizetype index = 0; index < level.size(); ++index) {
            const QDBusMessage state = co_await states[index];
            if (token.isCancelled())
                co_return;
            // A window that says it is focused has not said where within it.
            if (!windowLevel && hasState(state, ATSPI_STATE_FOCUSED)) {
                found({application.service.toUtf8(), level[index].childIndexes});
                co_return;
            }
            const QList<Reference> below = childrenIn(co_await children[index]);
            if (token.isCancelled())
                co_return;
            for (qsizetype child = 0; child < below.size() && next.size() < searchLimit; ++child)
                next.append({below[child], level[index].childIndexes + QList<int> {int(child)}});
        }
        level = next;
        windowLevel = false;
    }
}

} // namespace

QCoro::Task<> lookUp(std::function<void(const Found&)> found, CancelToken token)
{
    const QDBusMessage address = co_await QDBusConnection::sessionBus().asyncCall(
        QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
            QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress")),
        callTimeoutMilliseconds);
    if (token.isCancelled() || !answered(address))
        co_return;
    // A connection of our own beside libatspi's, made once: a local socket, answered at once.
    QDBusConnection bus = QDBusConnection::connectToBus(
        address.arguments().constFirst().toString(), QStringLiteral("scrivlet-accessibility-bus"));
    if (!bus.isConnected())
        co_return;
    const QList<Reference> applications = childrenIn(
        co_await ask(bus, {QStringLiteral("org.a11y.atspi.Registry"), rootPath}, QStringLiteral("GetChildren")));
    if (token.isCancelled())
        co_return;
    // All at once: one application slow to answer holds up only its own search.
    std::vector<QCoro::Task<>> searches;
    for (const Reference& application : applications)
        searches.push_back(searchApplication(bus, application, found, token));
    // The searches already run, since a QCoro task starts when it is called. This loop only waits
    // for them, so the order of the waits does not delay a result.
    for (QCoro::Task<>& search : searches)
        co_await search;
}

} // namespace scrivlet::AtspiFocusLookup
