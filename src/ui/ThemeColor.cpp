/*
 * Turns hex texts and theme colour definitions into concrete colours. A hex text is trimmed,
 * parsed and cut to 24 bits, with a fallback for what cannot be parsed. A theme colour is either a
 * fixed pair, one for each appearance, or the accent blended towards a target; without explicit
 * arguments it is resolved against the shared theme as it is at that moment, so callers must
 * resolve again after a change.
 */
#include "ui/ThemeColor.h"

#include "ui/Theme.h"

#include <optional>

namespace scrivlet {

namespace {

bool isTrimmed(QChar character)
{
    return character == u'#' || character == u' ';
}

// An unsigned 32-bit number in base 16, as the standard integer parse reads it: one optional sign,
// then at least one digit; a negative number must be zero.
std::optional<quint32> parseHexadecimal(QStringView text)
{
    bool negative = false;
    if (!text.isEmpty() && (text.front() == u'+' || text.front() == u'-')) {
        negative = text.front() == u'-';
        text = text.mid(1);
    }
    if (text.isEmpty())
        return std::nullopt;
    quint64 value = 0;
    for (const QChar character : text) {
        int digit = -1;
        if (character >= u'0' && character <= u'9')
            digit = character.unicode() - u'0';
        else if (character >= u'a' && character <= u'f')
            digit = character.unicode() - u'a' + 10;
        else if (character >= u'A' && character <= u'F')
            digit = character.unicode() - u'A' + 10;
        if (digit < 0)
            return std::nullopt;
        value = value * 16 + quint64(digit);
        // Checked after each digit, so the 64-bit value cannot overflow however long the text is.
        if (value > 0xFFFFFFFFull)
            return std::nullopt;
    }
    // "-0" passes as 0, while "-1" is refused.
    if (negative && value != 0)
        return std::nullopt;
    return quint32(value);
}

} // namespace

QColor mixed(const QColor& from, const QColor& to, double fraction)
{
    // A fraction of 0 gives the first colour and 1 the second; a channel going from 0.2 to 0.6 at
    // 0.25 becomes 0.3. Alpha is not carried over, so the result is opaque.
    const auto mix
        = [fraction](float first, float second) { return float((1 - fraction) * first + fraction * second); };
    return QColor::fromRgbF(
        mix(from.redF(), to.redF()), mix(from.greenF(), to.greenF()), mix(from.blueF(), to.blueF()));
}

quint32 rgbFromHex(const QString& text)
{
    QStringView trimmed(text);
    while (!trimmed.isEmpty() && isTrimmed(trimmed.front()))
        trimmed = trimmed.mid(1);
    while (!trimmed.isEmpty() && isTrimmed(trimmed.back()))
        trimmed.chop(1);
    // The mask drops the top byte of longer values: "#80FF8000" gives 0xFF8000. An empty text
    // takes the fallback.
    return parseHexadecimal(trimmed).value_or(fallbackHexColor) & 0xFFFFFF;
}

QColor colorFromRgb(quint32 rgb)
{
    return QColor::fromRgb(int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF), int(rgb & 0xFF));
}

QColor colorFromHex(const QString& text)
{
    return colorFromRgb(rgbFromHex(text));
}

QColor accentBlend(Appearance appearance, const QColor& accent, double darkFraction, quint32 darkTarget,
    double lightFraction, quint32 lightTarget)
{
    const QColor base = accent.isValid() ? accent.toRgb() : colorFromRgb(fallbackHexColor);
    const bool dark = appearance == Appearance::Dark;
    const double fraction = dark ? darkFraction : lightFraction;
    // Without a positive fraction the accent is returned as it is, alpha included; the negated
    // test also catches NaN.
    if (!(fraction > 0))
        return base;
    return mixed(base, colorFromRgb(dark ? darkTarget : lightTarget), fraction);
}

QColor ThemeColor::resolved(Appearance appearance, const QColor& accent) const
{
    // For a blend, the dark and light values are the targets to mix towards; otherwise they are
    // the colours themselves.
    if (m_kind == Kind::AccentBlend)
        return scrivlet::accentBlend(appearance, accent, m_darkFraction, m_dark, m_lightFraction, m_light);
    return colorFromRgb(appearance == Appearance::Dark ? m_dark : m_light);
}

QColor ThemeColor::resolved() const
{
    const Theme& theme = Theme::shared();
    return resolved(theme.appearance(), theme.systemAccent());
}

} // namespace scrivlet
