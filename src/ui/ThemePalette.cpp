/*
 * Holds the colour tables and picks the one in use. Each palette is built on its first request and
 * lives until the program ends; it stores recipes (ThemeColor), not finished colours, so a new
 * look or accent needs no rebuild, just another resolved() at the next paint. all() gathers copies
 * of the palettes, withID() searches them, and current() passes it the shared theme's id.
 */
#include "ui/ThemePalette.h"

#include "ui/Theme.h"

namespace scrivlet::ThemePalettes {

namespace {

// Dark comes first, light second. Swapped arguments still compile and would put the light colours
// in the dark look: pair(0x242A33, 0xFFFFFF) is a dark grey card in dark and a white one in light.
constexpr ThemeColor pair(quint32 dark, quint32 light)
{
    return ThemeColor::dynamic(dark, light);
}

} // namespace

// The entries match ThemePalette's fields by position alone: after the three strings come sky,
// deep, accent, ink, muted, line, paper, card, footer, the insertion pair, the tint pair and the
// two hero colours. All fifteen colours share one type, so a misplaced entry compiles and lands in
// the wrong role, and a field added in the middle needs its entry at the same place in each table.
const ThemePalette& sky()
{
    static const ThemePalette palette {QStringLiteral("sky"), QStringLiteral("Sky"),
        QStringLiteral("The original light blue"), ThemeColor::fixed(0x7CC6F2), pair(0x8CC8F2, 0x1F6AA5),
        pair(0x5AAEEC, 0x2F8FDB), pair(0xE6EDF4, 0x1E2A38), pair(0x98A5B3, 0x687584), pair(0x343D48, 0xE3EAF1),
        pair(0x1C2129, 0xFBFDFF), pair(0x242A33, 0xFFFFFF), pair(0x1F242C, 0xF7F9FB), pair(0xBFE3FA, 0x135D95),
        pair(0x1D4A6E, 0xD5EBFB), pair(0xA9D6F7, 0x1F6AA5), pair(0x1F3850, 0xDFF0FC), pair(0x1F2B38, 0xF2FAFF),
        pair(0x173248, 0xCFEAFB)};
    return palette;
}

const ThemePalette& ocean()
{
    static const ThemePalette palette {QStringLiteral("ocean"), QStringLiteral("Ocean"), QStringLiteral("Deep indigo"),
        ThemeColor::fixed(0x8FA8F7), pair(0xA9B8FA, 0x2D3FA8), pair(0x7D8EF2, 0x4458D6), pair(0xE6E8F6, 0x1C2035),
        pair(0x9CA1BD, 0x666C88), pair(0x353A52, 0xE2E5F3), pair(0x181B2A, 0xFBFCFF), pair(0x212538, 0xFFFFFF),
        pair(0x1C1F30, 0xF6F7FC), pair(0xD2DAFC, 0x26369A), pair(0x2A3470, 0xDDE3FC), pair(0xC2CCFA, 0x2D3FA8),
        pair(0x252D55, 0xE8ECFD), pair(0x20243A, 0xF4F6FF), pair(0x232B5A, 0xD6DDFB)};
    return palette;
}

const ThemePalette& lavender()
{
    static const ThemePalette palette {QStringLiteral("lavender"), QStringLiteral("Lavender"),
        QStringLiteral("Soft purple"), ThemeColor::fixed(0xB9A7F5), pair(0xC4B5FA, 0x5B3FB8), pair(0x9F86F2, 0x7C5CE0),
        pair(0xECE8F6, 0x251F38), pair(0xA49EB8, 0x6F6984), pair(0x3A3548, 0xE8E4F3), pair(0x1F1C28, 0xFCFBFF),
        pair(0x282433, 0xFFFFFF), pair(0x221F2C, 0xF8F6FC), pair(0xDCD2FC, 0x4C2F9E), pair(0x3B2F66, 0xE7E0FC),
        pair(0xCBBEFA, 0x5B3FB8), pair(0x33294F, 0xEEE9FD), pair(0x262236, 0xF7F4FF), pair(0x2E2550, 0xE2D9FB)};
    return palette;
}

const ThemePalette& rose()
{
    static const ThemePalette palette {QStringLiteral("rose"), QStringLiteral("Rose"), QStringLiteral("Warm pink"),
        ThemeColor::fixed(0xF4A7C4), pair(0xF5A9C8, 0xA82E62), pair(0xEC6F9F, 0xD6457F), pair(0xF4E8EE, 0x2F2028),
        pair(0xB39EA9, 0x7E6873), pair(0x46353D, 0xF2E3EA), pair(0x251C21, 0xFFFBFD), pair(0x2E242A, 0xFFFFFF),
        pair(0x281F24, 0xFCF6F9), pair(0xF9CFE0, 0x922556), pair(0x5A2440, 0xFBDDE9), pair(0xF7BCD3, 0xA82E62),
        pair(0x47203A, 0xFCE8F0), pair(0x2E2128, 0xFFF5F9), pair(0x4A2236, 0xFAD6E5)};
    return palette;
}

const ThemePalette& sunset()
{
    static const ThemePalette palette {QStringLiteral("sunset"), QStringLiteral("Sunset"),
        QStringLiteral("Coral and peach"), ThemeColor::fixed(0xF7B58A), pair(0xF6B48C, 0xB4521F),
        pair(0xF08C5A, 0xE0703A), pair(0xF3EAE5, 0x2E2420), pair(0xB1A39C, 0x7D6D66), pair(0x463A35, 0xF1E6E0),
        pair(0x241E1B, 0xFFFCFA), pair(0x2D2622, 0xFFFFFF), pair(0x27211E, 0xFBF7F4), pair(0xFAD5BE, 0x9A4314),
        pair(0x5A321E, 0xFCE3D3), pair(0xF8C6A6, 0xB4521F), pair(0x47291A, 0xFDEBDF), pair(0x2E241F, 0xFFF7F1),
        pair(0x4A2D1E, 0xFBDCC6)};
    return palette;
}

// The light card here is 0xFFFDF8, not the pure white of the other fixed palettes, so drawing code
// can't take white for granted in the light look.
const ThemePalette& paper()
{
    static const ThemePalette palette {QStringLiteral("paper"), QStringLiteral("Paper"), QStringLiteral("Warm sepia"),
        ThemeColor::fixed(0xD9B98A), pair(0xE2C39A, 0x7A5326), pair(0xD4A35F, 0xA0702F), pair(0xEFE6D8, 0x2F271D),
        pair(0xADA28F, 0x7D7262), pair(0x403829, 0xEAE0CF), pair(0x221D16, 0xFBF7EE), pair(0x2B251C, 0xFFFDF8),
        pair(0x251F18, 0xF6F0E4), pair(0xF1DDB9, 0x6B4718), pair(0x4D3A1C, 0xF3E3C4), pair(0xEBD3AC, 0x7A5326),
        pair(0x3C2F1C, 0xF5EAD6), pair(0x2A241B, 0xFDF8EE), pair(0x3F321D, 0xF1E1C2)};
    return palette;
}

const ThemePalette& mint()
{
    static const ThemePalette palette {QStringLiteral("mint"), QStringLiteral("Mint"), QStringLiteral("Fresh green"),
        ThemeColor::fixed(0x7FD9C0), pair(0x8EE0C6, 0x1D7A62), pair(0x4CC9A4, 0x22A07F), pair(0xE4F1EC, 0x1C2B27),
        pair(0x97ABA3, 0x64776F), pair(0x323F3A, 0xE1ECE7), pair(0x1A2220, 0xFAFDFC), pair(0x222B28, 0xFFFFFF),
        pair(0x1D2523, 0xF5FAF8), pair(0xBDEEDD, 0x15684F), pair(0x1C4A3C, 0xD3F2E6), pair(0xA6E6D0, 0x1D7A62),
        pair(0x1D3B32, 0xDEF5EC), pair(0x1D2B27, 0xF1FBF7), pair(0x16382D, 0xCBEFE1)};
    return palette;
}

// system() takes ink, muted, line, paper, card, footer and heroTop from here, so changing them
// changes both palettes. A new dark card or dark heroTop must also be entered in system()'s blend
// targets, which repeat them as literals.
const ThemePalette& graphite()
{
    static const ThemePalette palette {QStringLiteral("graphite"), QStringLiteral("Graphite"),
        QStringLiteral("Quiet and neutral"), ThemeColor::fixed(0xB5BEC8), pair(0xC6CDD5, 0x3D4652),
        pair(0x9AA5B2, 0x5A6573), pair(0xE8EAED, 0x1F2329), pair(0x9DA3AB, 0x6B717A), pair(0x383C42, 0xE5E7EA),
        pair(0x1C1D20, 0xFCFCFD), pair(0x25272B, 0xFFFFFF), pair(0x1F2023, 0xF7F8F9), pair(0xE1E5EA, 0x2E3540),
        pair(0x3A4048, 0xE3E7EC), pair(0xCDD3DA, 0x3D4652), pair(0x30343A, 0xECEEF1), pair(0x23252A, 0xF7F8FA),
        pair(0x2E3238, 0xDFE3E8)};
    return palette;
}

const ThemePalette& system()
{
    static const ThemePalette palette = [] {
        const ThemePalette& base = graphite();
        // The dark targets 25272B and 23252A are graphite's dark card and dark heroTop.
        return ThemePalette {QStringLiteral("system"), QStringLiteral("Linux"),
            QStringLiteral("Your computer’s accent color"), ThemeColor::accentBlend(0.4, 0xFFFFFF, 0.4, 0xFFFFFF),
            ThemeColor::accentBlend(0.45, 0xFFFFFF, 0.3, 0x000000), ThemeColor::accentBlend(0, 0, 0, 0), base.ink,
            base.muted, base.line, base.paper, base.card, base.footer,
            ThemeColor::accentBlend(0.7, 0xFFFFFF, 0.45, 0x000000),
            ThemeColor::accentBlend(0.62, 0x25272B, 0.82, 0xFFFFFF),
            ThemeColor::accentBlend(0.6, 0xFFFFFF, 0.3, 0x000000),
            ThemeColor::accentBlend(0.72, 0x25272B, 0.88, 0xFFFFFF), base.heroTop,
            ThemeColor::accentBlend(0.7, 0x23252A, 0.75, 0xFFFFFF)};
    }();
    return palette;
}

const std::vector<ThemePalette>& all()
{
    // The palettes are copied once, on the first call. One left out of this list can't be found by
    // withID(), which would give sky for its id.
    static const std::vector<ThemePalette> palettes {
        sky(), ocean(), lavender(), rose(), sunset(), paper(), mint(), graphite(), system()};
    return palettes;
}

ThemePalette withID(const QString& id)
{
    for (const ThemePalette& palette : all()) {
        if (palette.id == id)
            return palette;
    }
    return sky();
}

// Looked up anew on each call; a kept result would still be the old palette after the theme's id
// changes.
ThemePalette current()
{
    return withID(Theme::shared().themeID());
}

QLinearGradient heroGradient(const QRectF& rect)
{
    // The end points are the rectangle's own corners, so the gradient fits this rectangle only and
    // has to be built again when it moves or changes height. Both stops are resolved here, which
    // also ties the gradient to the present look.
    QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
    gradient.setColorAt(0, current().heroTop.resolved());
    gradient.setColorAt(1, current().heroBottom.resolved());
    return gradient;
}

} // namespace scrivlet::ThemePalettes
