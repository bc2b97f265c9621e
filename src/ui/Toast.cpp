#include "ui/Toast.h"

#include "core/CancelToken.h"
#include "core/Pause.h"
#include "ui/FloatingPanel.h"
#include "ui/PanelChrome.h"
#include "ui/PanelPlacement.h"
#include "ui/ToastWidget.h"

#include <QAccessible>
#include <QPointer>

#include <cmath>

using namespace std::chrono_literals;

namespace scrivlet {

QString ToastView::announcement() const
{
    if (!detail)
        return title;
    // "Fixing…" and "Done." end their sentence already.
    static const QString sentenceEnds = QStringLiteral(".!?\u2026");
    const bool ended = !title.isEmpty() && sentenceEnds.contains(title.back());
    return title + (ended ? QStringLiteral(" ") : QStringLiteral(". ")) + *detail;
}

namespace Toast {

namespace {

constexpr double cornerRadius = 20;
constexpr double anchorGap = 8;
constexpr auto fadeDuration = 250ms;
constexpr int fadeSteps = 15;

// The program-wide slots: the toast panel, made on the first toast and kept, and the pending
// dismissal of the toast on screen.
struct Slots
{
    QPointer<FloatingPanel> panel;
    std::optional<CancelToken> pendingDismissal;
};

Slots& toastSlots()
{
    static Slots programSlots;
    return programSlots;
}

FloatingPanel& toastPanel()
{
    if (!toastSlots().panel) {
        auto* panel = new FloatingPanel(false);
        panel->setIgnoresMouseEvents(true);
        panel->setMovableByBackground(false);
        toastSlots().panel = panel;
    }
    return *toastSlots().panel;
}

void cancelPendingDismissal()
{
    if (toastSlots().pendingDismissal)
        toastSlots().pendingDismissal->cancel();
    toastSlots().pendingDismissal.reset();
}

// Waits, fades the panel out, then hides it and makes it opaque again for the next toast. Once
// cancelled (a new toast, or hidden at once) it touches the panel no more.
QCoro::Task<> dismissAfter(std::chrono::milliseconds delay, CancelToken token, QPointer<FloatingPanel> panel)
{
    if (co_await pause(delay, token) == PauseOutcome::Cancelled)
        co_return;
    for (int step = 1; step <= fadeSteps; ++step) {
        if (co_await pause(fadeDuration / fadeSteps, token) == PauseOutcome::Cancelled || !panel)
            co_return;
        panel->setWindowOpacity(1.0 - double(step) / fadeSteps);
    }
    if (token.isCancelled() || !panel)
        co_return;
    panel->orderOut();
    panel->setWindowOpacity(1);
}

} // namespace

void show(const ToastView& view, const std::optional<ScreenRect>& anchor, double duration, bool sticky)
{
    cancelPendingDismissal();

    FloatingPanel& panel = toastPanel();
    auto* toast = new ToastWidget(view);
    panel.setContent(new PanelChrome(cornerRadius, toast));

    if (anchor) {
        panel.position(anchor, anchorGap);
    } else {
        const ScreenRect frame = panel.frame();
        const std::optional<ScreenPoint> origin
            = PanelPlacements::toastOriginWithoutAnchor({frame.width, frame.height}, ScreenGeometry::currentDesktop());
        if (origin)
            panel.setFrameOrigin(*origin);
    }

    panel.setWindowOpacity(1);
    panel.orderFront();

    // Assistive technologies read a notification when it shows; its name is the announcement.
    QAccessibleEvent shown(toast, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);

    if (!sticky) {
        const CancelToken token;
        toastSlots().pendingDismissal = token;
        dismissAfter(std::chrono::milliseconds(std::llround(duration * 1000)), token, &panel);
    }
}

void hide()
{
    cancelPendingDismissal();
    if (toastSlots().panel)
        toastSlots().panel->orderOut();
}

FloatingPanel* panel()
{
    return toastSlots().panel;
}

} // namespace Toast
} // namespace scrivlet
