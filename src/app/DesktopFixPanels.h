#pragma once

#include "engines/EngineDescription.h"
#include "fix/FixPanels.h"
#include "ui/FloatingPanel.h"

#include <QPointer>

#include <functional>

namespace scrivlet {

class ActionStore;
class KeyboardHold;
class PaletteController;
class Preferences;

// The preview and the palette on screen: the preview in one focusable floating
// panel made on first use and reused, the palette through its controller.
class DesktopFixPanels final : public FixPanels
{
public:
    using DefaultEngineDescription = std::function<std::optional<EngineDescription>()>;

    // `hold` keeps the keys typed after the palette's shortcut for the palette (none: no hold).
    DesktopFixPanels(ActionStore& actions, Preferences& preferences, DefaultEngineDescription defaultEngine,
        KeyboardHold* hold = nullptr);
    ~DesktopFixPanels() override;

    bool isPreviewVisible() const override;
    void showPreview(const std::shared_ptr<FixSession>& session, PreviewCommands& commands) override;
    void hidePreview() override;

    bool isPaletteVisible() const override;
    void hidePalette() override;
    void showPalette(
        const std::optional<TextCapture>& capture, bool suggestsPrompt, PaletteChoiceHandler onChoose) override;

    FloatingPanel* previewPanel() const { return m_previewPanel; }
    PaletteController* paletteController() const { return m_palette; }

private:
    ActionStore& m_actions;
    Preferences& m_preferences;
    DefaultEngineDescription m_defaultEngine;
    KeyboardHold* m_hold = nullptr;
    QPointer<FloatingPanel> m_previewPanel;
    PaletteController* m_palette = nullptr;
};

} // namespace scrivlet
