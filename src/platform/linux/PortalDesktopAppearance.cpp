/*
 * Follows the desktop's colour scheme and accent colour over D-Bus and tells listeners when either
 * changes. The first reads and the later change signals both end in apply(), which converts the
 * value, stores it and emits changed() only for a real difference. Whether the desktop is
 * compositing is not stored but asked of the X server on each call, which blocks for two round
 * trips.
 */
#include "platform/linux/PortalDesktopAppearance.h"

#include "core/Observable.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>

namespace scrivlet {

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearanceGroup = QStringLiteral("org.freedesktop.appearance");
const QString colorSchemeKey = QStringLiteral("color-scheme");
const QString accentColorKey = QStringLiteral("accent-color");
const QString readOneMethod = QStringLiteral("ReadOne");
const QString readMethod = QStringLiteral("Read");

// The portal wraps values in variants, the old Read method once more than ReadOne.
QVariant unwrapped(QVariant value)
{
    // Peeling in a loop lets the same code take a value from ReadOne, Read or SettingChanged,
    // however many layers it has.
    while (value.metaType() == QMetaType::fromType<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

// 1 is dark and 2 is light; 0, unknown numbers and values that are no number all mean no
// preference.
DesktopAppearance::ColorScheme colorSchemeFrom(const QVariant& value)
{
    bool isNumber = false;
    const uint scheme = value.toUInt(&isNumber);
    if (isNumber && scheme == 1)
        return DesktopAppearance::ColorScheme::PreferDark;
    if (isNumber && scheme == 2)
        return DesktopAppearance::ColorScheme::PreferLight;
    return DesktopAppearance::ColorScheme::NoPreference;
}

// "(ddd)": red, green and blue in 0…1; a component outside that range means "no accent set".
std::optional<QColor> accentColorFrom(const QVariant& value)
{
    // Qt leaves a D-Bus structure undecoded inside a QDBusArgument, so a value of another type
    // cannot be the colour.
    if (value.metaType() != QMetaType::fromType<QDBusArgument>())
        return std::nullopt;
    const QDBusArgument argument = value.value<QDBusArgument>();
    // The signature is checked before extraction, which relies on the argument holding exactly
    // three doubles.
    if (argument.currentSignature() != QLatin1String("(ddd)"))
        return std::nullopt;
    double red = -1;
    double green = -1;
    double blue = -1;
    argument.beginStructure();
    argument >> red >> green >> blue;
    argument.endStructure();
    for (const double component : {red, green, blue}) {
        // Written as a negation so that NaN, which fails both comparisons, is rejected too.
        if (!(component >= 0 && component <= 1))
            return std::nullopt;
    }
    return QColor::fromRgbF(float(red), float(green), float(blue));
}

} // namespace

PortalDesktopAppearance::PortalDesktopAppearance(QDBusConnection bus, QObject* parent)
    : DesktopAppearance(parent)
    , m_bus(std::move(bus))
{
    if (!m_bus.isConnected())
        return;
    // Subscribed before the first reads go out, so that a change made while they are under way is
    // not missed.
    m_bus.connect(portalService, portalPath, settingsInterface, QStringLiteral("SettingChanged"), this,
        SLOT(settingChanged(QString, QString, QDBusVariant)));
    read(colorSchemeKey, readOneMethod);
    read(accentColorKey, readOneMethod);
}

void PortalDesktopAppearance::read(const QString& key, const QString& method)
{
    QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface, method);
    call << appearanceGroup << key;
    // As a child of this object the watcher dies with it, so no answer reaches a destroyed object.
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, key, method](QDBusPendingCallWatcher* finished) {
        // Deleted later because the watcher is still emitting the signal that led here.
        finished->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *finished;
        // Errors other than a missing ReadOne leave the current value as it is. The check on the
        // method allows a single fallback: a failing Read is not tried again.
        if (!reply.isError())
            apply(key, reply.value().variant());
        else if (reply.error().type() == QDBusError::UnknownMethod && method == readOneMethod)
            read(key, readMethod); // portals before version 2 only have Read
    });
}

void PortalDesktopAppearance::settingChanged(const QString& group, const QString& key, const QDBusVariant& value)
{
    // The signal reports settings of other groups as well, where a key of the same name could mean
    // something else.
    if (group == appearanceGroup)
        apply(key, value.variant());
}

void PortalDesktopAppearance::apply(const QString& key, const QVariant& value)
{
    // Stays false for keys not handled here. A first answer equal to the default, such as scheme
    // 0, also emits nothing.
    bool changedNow = false;
    if (key == colorSchemeKey)
        changedNow = assignIfChanged(m_colorScheme, colorSchemeFrom(unwrapped(value)));
    else if (key == accentColorKey)
        changedNow = assignIfChanged(m_accentColor, accentColorFrom(unwrapped(value)));
    if (changedNow)
        emit changed();
}

bool PortalDesktopAppearance::isCompositing() const
{
    // A compositing manager owns the selection _NET_WM_CM_S<screen>.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    // There is no X11 connection without a QGuiApplication or on another platform such as Wayland;
    // the answer is then false.
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return false;
    const QByteArray name = "_NET_WM_CM_S0";
    // The 1 asks for the atom only if it already exists. If no program has created it, nobody can
    // own the selection, and the result is XCB_ATOM_NONE.
    xcb_intern_atom_reply_t* atom
        = xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, name.size(), name.constData()), nullptr);
    if (!atom)
        return false;
    const xcb_atom_t selection = atom->atom;
    // xcb replies are allocated with malloc and belong to the caller, so the atom is copied out
    // before the reply is freed.
    free(atom);
    if (selection == XCB_ATOM_NONE)
        return false;
    xcb_get_selection_owner_reply_t* owner
        = xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr);
    const bool owned = owner && owner->owner != XCB_WINDOW_NONE;
    free(owner);
    return owned;
}

std::unique_ptr<DesktopAppearance> makeDesktopAppearance()
{
    return std::make_unique<PortalDesktopAppearance>();
}

} // namespace scrivlet
