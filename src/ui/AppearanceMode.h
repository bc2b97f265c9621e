#pragma once

#include <QString>

#include <array>
#include <optional>

namespace scrivlet {

// The user's choice of look, stored under "appearance.mode" as its raw string.
enum class AppearanceMode { system, light, dark };

inline constexpr std::array allAppearanceModes {AppearanceMode::system, AppearanceMode::light, AppearanceMode::dark};

QString rawValue(AppearanceMode mode);
// Only the exact lower-case raw strings make a mode.
std::optional<AppearanceMode> appearanceModeFromRawValue(const QString& raw);

} // namespace scrivlet
