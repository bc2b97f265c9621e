#pragma once

#include "ui/ThemeColor.h"

namespace scrivlet::SemanticColors {

// Colours that do not follow the palette. Text and backgrounds of success, warning and neutral
// states and deleted words differ between the appearances; the three signal colours do not.
inline constexpr ThemeColor dangerText = ThemeColor::dynamic(0xF08A7E, 0xC25448);
inline constexpr ThemeColor successText = ThemeColor::dynamic(0x7FD6B2, 0x2F7D62);
inline constexpr ThemeColor successBackground = ThemeColor::dynamic(0x1E3A30, 0xE3F4EC);
inline constexpr ThemeColor warningText = ThemeColor::dynamic(0xF5B97A, 0xA65A16);
inline constexpr ThemeColor warningBackground = ThemeColor::dynamic(0x45301C, 0xFCEBDA);
inline constexpr ThemeColor neutralText = ThemeColor::dynamic(0xAEB8C3, 0x5D6976);
inline constexpr ThemeColor neutralBackground = ThemeColor::dynamic(0x2E3540, 0xEEF2F6);
inline constexpr ThemeColor success = ThemeColor::fixed(0x3FB38A);
inline constexpr ThemeColor warning = ThemeColor::fixed(0xF0A05A);
inline constexpr ThemeColor danger = ThemeColor::fixed(0xE5655A);

} // namespace scrivlet::SemanticColors
