/*
 * Converts the appearance mode to its stored string and back.
 */
#include "ui/AppearanceMode.h"

namespace scrivlet {

QString rawValue(AppearanceMode mode)
{
    switch (mode) {
    case AppearanceMode::system:
        return QStringLiteral("system");
    case AppearanceMode::light:
        return QStringLiteral("light");
    case AppearanceMode::dark:
        return QStringLiteral("dark");
    }
    return {};
}

std::optional<AppearanceMode> appearanceModeFromRawValue(const QString& raw)
{
    // Comparing against rawValue() keeps both directions on one spelling: "dark" gives dark, while
    // "Dark" or an empty string gives none.
    for (const AppearanceMode mode : allAppearanceModes) {
        if (rawValue(mode) == raw)
            return mode;
    }
    return std::nullopt;
}

} // namespace scrivlet
