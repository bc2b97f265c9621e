#pragma once

#include <QIcon>

namespace scrivlet {

// The status icon's three pictures, drawn in one colour that stands out on the tray: light on a
// dark desktop, dark on a light one (a tray shows them as they are; there is no template tinting).
namespace TrayIcons {

enum class Frame { Normal, Blink, Paused };

QIcon icon(Frame frame, bool darkDesktop);

} // namespace TrayIcons
} // namespace scrivlet
