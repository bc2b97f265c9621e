#include "fix/AIChatApps.h"
#include "fix/FixCoordinator.h"
#include "fix/FixFeedback.h"
#include "fix/FixPanels.h"
#include "fix/TextBridge.h"
#include "memory/MemoryKind.h"
#include "memory/MemoryStore.h"
#include "model/Preferences.h"
#include "palette/PaletteChoice.h"
#include "platform/Workspace.h"
#include "shell/AppState.h"

#include <QPointer>

namespace scrivlet {

QCoro::Task<> FixCoordinator::openPalette()
{
    // Whatever the user types from the shortcut on is meant for the palette's query, not for the
    // app behind it; the palette takes the keys over once it has the keyboard.
    m_services.bridge.holdKeyboard();
    const QPointer<FixCoordinator> self(this);
    m_paletteOpening = true;
    // Opened again as it closed (its Escape and this shortcut read together), the palette would
    // otherwise read its own hidden panel.
    co_await waitForClosedPanelToLeaveFront();
    if (!self)
        co_return;
    m_panelTarget = m_services.workspace.frontApplication();
    Expected<TextCapture, std::optional<CaptureRefusal>> captured = co_await captureWithRefusals(true);
    if (!self)
        co_return;
    m_paletteOpening = false;
    // Its shortcut was pressed again while the selection was read.
    if (std::exchange(m_paletteCalledOff, false))
        co_return;
    std::optional<TextCapture> capture;
    std::optional<CaptureRefusal> refusal;
    if (captured)
        capture = std::move(captured).value();
    else
        refusal = captured.error();
    bool suggestsPrompt = false;
    if (capture) {
        // The window title comes from the window manager, which needs no accessibility access and
        // cannot hang the way a query into the app could.
        suggestsPrompt = isAIChat(*capture, [this](const TextCapture& captured) {
            if (!captured.app)
                return QString();
            return m_services.workspace.windowTitle(captured.app->window).value_or(QString());
        });
    }
    m_services.panels.showPalette(capture, refusal, suggestsPrompt,
        [self](const PaletteChoice& choice, const std::optional<TextCapture>& chosenOn) {
            if (self)
                self->handlePaletteChoice(choice, chosenOn);
        });
}

void FixCoordinator::handlePaletteChoice(const PaletteChoice& choice, const std::optional<TextCapture>& capture)
{
    switch (choice.kind()) {
    case PaletteChoice::Kind::Remember:
        rememberFromPalette(choice.text(), capture ? capture->anchorRect : std::nullopt);
        return;
    case PaletteChoice::Kind::Action:
        if (capture && choice.action())
            run(*choice.action(), std::nullopt, *capture);
        return;
    case PaletteChoice::Kind::Custom:
        if (capture)
            run(fixAction(), choice.text(), *capture);
        return;
    }
}

void FixCoordinator::rememberFromPalette(const QString& text, const std::optional<ScreenRect>& anchor)
{
    const MemoryKind kind = MemoryStore::guessKind(text);
    const std::optional<MemoryItem> item = m_services.state.memory().add(text, kind, std::nullopt, false);
    if (!item)
        return;
    m_services.feedback.showToast(
        {QStringLiteral("brain.head.profile"), QStringLiteral("Remembered"),
            memoryKindLabel(item->kind) + QStringLiteral(" · Settings › Memory"), Toast::Style::Success},
        anchor, Toast::successDuration, false);
}

} // namespace scrivlet
