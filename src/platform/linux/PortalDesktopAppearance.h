#pragma once

#include "platform/DesktopAppearance.h"

#include <QDBusConnection>
#include <QDBusVariant>

namespace scrivlet {

// Reads "color-scheme" and "accent-color" of the org.freedesktop.appearance namespace from the
// desktop settings portal, and follows its SettingChanged signal. The reads are asynchronous: until
// the portal answers (or when there is none) the scheme has no preference and there is no accent.
class PortalDesktopAppearance : public DesktopAppearance
{
    Q_OBJECT

public:
    explicit PortalDesktopAppearance(QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);

    ColorScheme colorScheme() const override { return m_colorScheme; }
    std::optional<QColor> accentColor() const override { return m_accentColor; }
    bool isCompositing() const override;

private slots:
    void settingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    void read(const QString& key, const QString& method);
    void apply(const QString& key, const QVariant& value);

    QDBusConnection m_bus;
    ColorScheme m_colorScheme = ColorScheme::NoPreference;
    std::optional<QColor> m_accentColor;
};

} // namespace scrivlet
