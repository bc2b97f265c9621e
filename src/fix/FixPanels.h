#pragma once

#include "palette/CaptureRefusal.h"
#include "shell/TextCapture.h"

#include <functional>
#include <memory>
#include <optional>

namespace scrivlet {

class FixSession;
class PreviewCommands;
class PaletteChoice;

// The two focusable panels a fix can show: the preview of a run and the quick-actions palette.
// The coordinator decides when; this decides how they look and where they go
// (`DesktopFixPanels` on screen, a recording fake in tests).
class FixPanels
{
public:
    using PaletteChoiceHandler = std::function<void(const PaletteChoice&, const std::optional<TextCapture>&)>;

    virtual ~FixPanels() = default;

    virtual bool isPreviewVisible() const = 0;
    // Hosts a fresh preview of `session` that reports to `commands` (Esc is a cancelling close).
    // A panel not yet on screen goes next to the session's captured text; one already on screen
    // stays where it is. The panel comes to the front and takes the keyboard.
    virtual void showPreview(const std::shared_ptr<FixSession>& session, PreviewCommands& commands) = 0;
    virtual void hidePreview() = 0;

    virtual bool isPaletteVisible() const = 0;
    virtual void hidePalette() = 0;
    // Shows the palette for `capture` (none: nothing could be read; `captureRefusal` then says
    // why, when it was for another reason than that nothing was selected); the handler gets the
    // row the user ran and the same capture, after the palette has hidden itself.
    virtual void showPalette(const std::optional<TextCapture>& capture,
        const std::optional<CaptureRefusal>& captureRefusal, bool suggestsPrompt, PaletteChoiceHandler onChoose)
        = 0;
};

} // namespace scrivlet
