#pragma once

#include <QColor>
#include <QString>

namespace scrivlet {

// The look a colour is drawn in.
enum class Appearance { Light, Dark };

// Colours are six hex digits RRGGBB in sRGB at full opacity; what does not parse is this blue.
inline constexpr quint32 fallbackHexColor = 0x2F8FDB;

// "#2F8FDB", "2F8FDB", " 2f8fdb " → 0x2F8FDB. "#" and spaces are trimmed from both ends only; the
// rest is read as an unsigned 32-bit hexadecimal number (one leading "+" allowed, "-" only before
// zero) whose top byte is ignored. Anything else gives fallbackHexColor.
quint32 rgbFromHex(const QString& text);
QColor colorFromHex(const QString& text);
QColor colorFromRgb(quint32 rgb);

// The colour `fraction` of the way from `from` to `to`, channel by channel.
QColor mixed(const QColor& from, const QColor& to, double fraction);

// A colour of the theme, resolved each time it is drawn: fixed, one value per appearance (dark
// first, as the tables list them), or a blend of the desktop's accent colour towards a target.
class ThemeColor
{
public:
    static constexpr ThemeColor fixed(quint32 rgb) { return ThemeColor(Kind::Pair, rgb, rgb, 0, 0); }
    static constexpr ThemeColor dynamic(quint32 dark, quint32 light)
    {
        return ThemeColor(Kind::Pair, dark, light, 0, 0);
    }
    // The accent itself where a fraction is 0, else (1 − fraction) × accent + fraction × target.
    static constexpr ThemeColor accentBlend(
        double darkFraction, quint32 darkTarget, double lightFraction, quint32 lightTarget)
    {
        return ThemeColor(Kind::AccentBlend, darkTarget, lightTarget, darkFraction, lightFraction);
    }

    QColor resolved(Appearance appearance, const QColor& accent) const;
    // In the shared theme's appearance, with the desktop's accent.
    QColor resolved() const;

    bool operator==(const ThemeColor&) const = default;

private:
    enum class Kind { Pair, AccentBlend };

    constexpr ThemeColor(Kind kind, quint32 dark, quint32 light, double darkFraction, double lightFraction)
        : m_kind(kind)
        , m_dark(dark)
        , m_light(light)
        , m_darkFraction(darkFraction)
        , m_lightFraction(lightFraction)
    { }

    Kind m_kind;
    quint32 m_dark;
    quint32 m_light;
    double m_darkFraction;
    double m_lightFraction;
};

// The accent, blended towards a target by the fraction of the appearance drawn; an invalid accent
// (the desktop names none) is fallbackHexColor.
QColor accentBlend(Appearance appearance, const QColor& accent, double darkFraction, quint32 darkTarget,
    double lightFraction, quint32 lightTarget);

} // namespace scrivlet
