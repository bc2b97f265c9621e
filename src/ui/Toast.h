#pragma once

#include "ui/ScreenGeometry.h"

#include <QString>

#include <optional>

namespace scrivlet {

class FloatingPanel;

namespace Toast {

enum class Style { Success, Warning, Working };

// The durations the program gives its toasts; working toasts are sticky.
inline constexpr double successDuration = 2.4;
inline constexpr double warningDuration = 3.2;

} // namespace Toast

// What a toast says: a symbol (none for `Working`, which shows a spinner), a bold title and an
// optional lighter detail.
struct ToastView
{
    QString symbol;
    QString title;
    std::optional<QString> detail;
    Toast::Style style = Toast::Style::Success;

    // What the accessibility bus is told: the title, then the detail when there is one, after a
    // stop unless the title ends its sentence itself.
    QString announcement() const;

    bool operator==(const ToastView&) const = default;
};

// The program's one toast: a small notice over whatever app is in front, next to the selection when
// its place is known, else low on the screen under the mouse. It never takes focus or clicks, and
// each new toast replaces the one on screen.
namespace Toast {

// Shows `view` at once; unless `sticky`, it fades out after `duration` seconds.
void show(const ToastView& view, const std::optional<ScreenRect>& anchor, double duration, bool sticky = false);
// Hides the toast now, with no fade.
void hide();
// The toast panel, none before the first toast.
FloatingPanel* panel();

} // namespace Toast
} // namespace scrivlet
