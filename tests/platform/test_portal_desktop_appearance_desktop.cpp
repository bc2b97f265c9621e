// The portal-backed desktop appearance against a settings portal of the test's own on the private
// session bus: values read at start, the older Read method, changes signalled later, no portal.
#include "platform/linux/PortalDesktopAppearance.h"

#include <QDBusAbstractAdaptor>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>

using namespace scrivlet;

namespace {

// Travels over D-Bus as a structure of three doubles, signature (ddd), through the two operators
// below. qDBusRegisterMetaType needs both of them, even where a test only sends.
struct PortalColor
{
    double red = 0;
    double green = 0;
    double blue = 0;
};

QDBusArgument& operator<<(QDBusArgument& argument, const PortalColor& color)
{
    // Without the structure around them the channels would go out as three separate doubles.
    argument.beginStructure();
    argument << color.red << color.green << color.blue;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, PortalColor& color)
{
    argument.beginStructure();
    argument >> color.red >> color.green >> color.blue;
    argument.endStructure();
    return argument;
}

const QString portalName = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString appearanceGroup = QStringLiteral("org.freedesktop.appearance");
// Qt's name for the connection that PortalOnTheBus opens. PortalSettings looks the same connection
// up by this name to send its error replies.
const QString portalConnection = QStringLiteral("test-portal");

// The settings a portal of ours holds.
class PortalSettings : public QObject
{
    Q_OBJECT

public:
    QMap<QString, QVariant> values; // key of org.freedesktop.appearance → value

    // The value, or else the portal's error as the reply to `call`.
    QVariant value(const QString& group, const QString& key, const QDBusMessage& call) const
    {
        if (group == appearanceGroup && values.contains(key))
            return values.value(key);
        // Keeps QtDBus from turning the return value into a reply, so the error sent by hand is
        // the only answer the caller gets. The 0 returned below is then just a filler that never
        // reaches the bus.
        call.setDelayedReply(true);
        QDBusConnection(portalConnection)
            .send(call.createErrorReply(
                QStringLiteral("org.freedesktop.portal.Error.NotFound"), QStringLiteral("no such setting")));
        return QVariant(0u);
    }
};

// Version 2 and later: ReadOne and the deprecated Read.
class SettingsAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    // The settings object is the adaptor's parent: it deletes the adaptor, and QtDBus finds the
    // adaptor among its children when the object is exported.
    explicit SettingsAdaptor(PortalSettings* settings)
        : QDBusAbstractAdaptor(settings)
        , m_settings(settings)
    { }

public slots:
    QDBusVariant ReadOne(const QString& group, const QString& key, const QDBusMessage& call)
    {
        return QDBusVariant(m_settings->value(group, key, call));
    }
    QDBusVariant Read(const QString& group, const QString& key, const QDBusMessage& call)
    {
        // Read wraps the value in a variant twice, ReadOne once. A color-scheme of 1 leaves here
        // as a variant holding a variant holding 1, so the reader has to unwrap one level more.
        return QDBusVariant(QVariant::fromValue(QDBusVariant(m_settings->value(group, key, call))));
    }

signals:
    // Emitting this on an exported adaptor is enough to send it on the bus; QtDBus relays the
    // signal.
    void SettingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    PortalSettings* m_settings;
};

// An older portal that only has Read.
class OldSettingsAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    // Has the same interface name as SettingsAdaptor but no ReadOne, so QtDBus answers such a call
    // with an unknown-method error and a value can only be had through Read.
    explicit OldSettingsAdaptor(PortalSettings* settings)
        : QDBusAbstractAdaptor(settings)
        , m_settings(settings)
    { }

public slots:
    QDBusVariant Read(const QString& group, const QString& key, const QDBusMessage& call)
    {
        return QDBusVariant(QVariant::fromValue(QDBusVariant(m_settings->value(group, key, call))));
    }

private:
    PortalSettings* m_settings;
};

// Owns the portal's name on a connection of its own while it lives.
class PortalOnTheBus
{
public:
    PortalOnTheBus(PortalSettings& settings)
        : m_connection(QDBusConnection::connectToBus(QDBusConnection::SessionBus, portalConnection))
    {
        // The object is exported before the name is claimed, so a client that sees the name
        // already finds the settings behind it. The adaptor has to be attached to the settings by
        // then.
        m_connection.registerObject(portalPath, &settings, QDBusConnection::ExportAdaptors);
        // False when the name already belongs to someone else on the bus; the tests check it
        // before going on.
        m_registered = m_connection.registerService(portalName);
    }
    ~PortalOnTheBus()
    {
        m_connection.unregisterService(portalName);
        m_connection.unregisterObject(portalPath);
        // Frees the connection name. Otherwise the next connectToBus with this name would hand
        // back the old connection instead of opening a new one.
        QDBusConnection::disconnectFromBus(portalConnection);
    }
    bool registered() const { return m_registered; }

private:
    QDBusConnection m_connection;
    bool m_registered = false;
};

QVariant colorValue(double red, double green, double blue)
{
    return QVariant::fromValue(PortalColor {red, green, blue});
}

} // namespace

// The macro specialises a Qt template, so it has to stand at global scope, outside the anonymous
// namespace.
Q_DECLARE_METATYPE(PortalColor)

class TestPortalDesktopAppearance : public QObject
{
    Q_OBJECT

private slots:
    // Has to run before a PortalColor is sent, as QtDBus cannot marshal a type it has no operators
    // registered for.
    void initTestCase() { qDBusRegisterMetaType<PortalColor>(); }

    void withoutAPortalThereIsNoPreference()
    {
        PortalDesktopAppearance appearance;
        // A fixed wait, because there is no change to poll for: a QTRY macro would pass at once on
        // the initial values.
        QTest::qWait(200);
        QCOMPARE(appearance.colorScheme(), DesktopAppearance::ColorScheme::NoPreference);
        QCOMPARE(appearance.accentColor(), std::nullopt);
        // The private desktop runs no compositor.
        QVERIFY(!appearance.isCompositing());
    }

    void readsTheSchemeAndAccentAndFollowsChanges()
    {
        PortalSettings settings;
        settings.values.insert(QStringLiteral("color-scheme"), QVariant::fromValue(1u));
        settings.values.insert(QStringLiteral("accent-color"), colorValue(0.2, 0.4, 0.6));
        auto* adaptor = new SettingsAdaptor(&settings);
        // Declared after the settings and so destroyed before them, which takes the object off the
        // bus while it still exists.
        PortalOnTheBus portal(settings);
        QVERIFY(portal.registered());

        PortalDesktopAppearance appearance;
        // The count of 2 below holds only if both first values are announced after this line, not
        // from within the constructor.
        QSignalSpy changes(&appearance, &DesktopAppearance::changed);
        QTRY_COMPARE(appearance.colorScheme(), DesktopAppearance::ColorScheme::PreferDark);
        // QColor keeps 16-bit integer channels, 0.2 becoming 13107, so doubles from the bus and
        // floats here can compare equal.
        QTRY_COMPARE(appearance.accentColor(), std::optional(QColor::fromRgbF(0.2f, 0.4f, 0.6f)));
        // One change for the scheme and one for the accent; the two signals that follow bring it
        // to 4.
        QCOMPARE(changes.count(), 2);

        emit adaptor->SettingChanged(appearanceGroup, QStringLiteral("color-scheme"), QDBusVariant(2u));
        QTRY_COMPARE(appearance.colorScheme(), DesktopAppearance::ColorScheme::PreferLight);
        // Out of range means "no accent set".
        emit adaptor->SettingChanged(
            appearanceGroup, QStringLiteral("accent-color"), QDBusVariant(colorValue(-1, -1, -1)));
        QTRY_COMPARE(appearance.accentColor(), std::nullopt);
        // Other groups and repeats of the same value are no change.
        emit adaptor->SettingChanged(
            QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("color-scheme"), QDBusVariant(1u));
        // Were the group ignored, the signal before would turn the scheme dark and this one would
        // turn it light again. The final scheme would look right, and only the count, 6 instead of
        // 4, would tell.
        emit adaptor->SettingChanged(appearanceGroup, QStringLiteral("color-scheme"), QDBusVariant(2u));
        QTest::qWait(200);
        QCOMPARE(appearance.colorScheme(), DesktopAppearance::ColorScheme::PreferLight);
        QCOMPARE(changes.count(), 4);
    }

    void anOlderPortalIsReadWithRead()
    {
        PortalSettings settings;
        settings.values.insert(QStringLiteral("color-scheme"), QVariant::fromValue(1u));
        // Not a leak: the settings own the adaptor and delete it when the test ends.
        new OldSettingsAdaptor(&settings);
        PortalOnTheBus portal(settings);
        QVERIFY(portal.registered());

        PortalDesktopAppearance appearance;
        QTRY_COMPARE(appearance.colorScheme(), DesktopAppearance::ColorScheme::PreferDark);
        // No accent-color key: the portal's error leaves none.
        QCOMPARE(appearance.accentColor(), std::nullopt);
    }
};

// Sets up a GUI application rather than a bare core one, and its event loop delivers the D-Bus
// traffic the waits above depend on.
QTEST_MAIN(TestPortalDesktopAppearance)
#include "test_portal_desktop_appearance_desktop.moc"
