#pragma once

#include "engines/EngineDescription.h"
#include "fix/FixPanels.h"
#include "ui/FloatingPanel.h"

#include <QPointer>

#include <functional>

namespace scrivlet {

class ActionStore;
class KeyboardHandover;
class PaletteController;
class Preferences;

// The preview and the palette on screen: the preview in one focusable floating
// panel made on first use and reused, the palette through its controller.
class DesktopFixPanels final : public FixPanels
{
public:
    using DefaultEngineDescription = std::function<std::optional<EngineDescription>()>;

    // `handover` gives the panels the keyboard as they open over the app, with what was typed
    // since the shortcut (none: Qt's own activation, nothing held).
    DesktopFixPanels(ActionStore& actions, Preferences& preferences, DefaultEngineDescription defaultEngine,
        KeyboardHandover* handover = nullptr);
    ~DesktopFixPanels() override;

    bool isPreviewVisible() const override;
    void showPreview(const std::shared_ptr<FixSession>& session, PreviewCommands& commands) override;
    void hidePreview() override;

    bool isPaletteVisible() const override;
    void hidePalette() override;
    void showPalette(const std::optional<TextCapture>& capture, const std::optional<CaptureRefusal>& captureRefusal,
        bool suggestsPrompt, PaletteChoiceHandler onChoose) override;

    FloatingPanel* previewPanel() const { return m_previewPanel; }
    PaletteController* paletteController() const { return m_palette; }

private:
    ActionStore& m_actions;
    Preferences& m_preferences;
    DefaultEngineDescription m_defaultEngine;
    KeyboardHandover* m_handover = nullptr;
    QPointer<FloatingPanel> m_previewPanel;
    PaletteController* m_palette = nullptr;
};

} // namespace scrivlet
