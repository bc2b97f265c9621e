#pragma once

#include "engines/EngineDescription.h"
#include "palette/CaptureRefusal.h"
#include "palette/PaletteChoice.h"
#include "shell/TextCapture.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

namespace scrivlet {

class ActionStore;
class FloatingPanel;
class KeyboardHandover;
class PaletteView;
class Preferences;

// Owns the quick-actions palette's panel, made on the first show and reused, and puts a fresh
// palette in it for each show. The palette hides when a row is handed on (before the handler is
// called), on Esc, and when the panel loses the keyboard to another window.
class PaletteController : public QObject
{
    Q_OBJECT

public:
    using ChoiceHandler = std::function<void(const PaletteChoice&, const std::optional<TextCapture>&)>;

    // `defaultEngineDescription` describes the default engine when it is set and usable, else
    // gives none; asked on every show for the footer's pill.
    PaletteController(ActionStore& actions, Preferences& preferences,
        std::function<std::optional<EngineDescription>()> defaultEngineDescription, QObject* parent = nullptr);
    ~PaletteController() override;

    // None until the first show.
    FloatingPanel* panel() const;
    // The palette now in the panel; none until the first show.
    PaletteView* view() const;

    // Shows the palette for this capture (none when nothing could be captured), centred high on
    // the screen under the mouse, with the keyboard. The chosen row goes to `onChoose` with this
    // same capture.
    void show(const std::optional<TextCapture>& capture, const std::optional<CaptureRefusal>& captureRefusal,
        bool suggestsPrompt, ChoiceHandler onChoose);
    void hide();

    // What sounds when a row needs a capture and there is none (the desktop's alert by default).
    void setBeep(std::function<void()> beep);

    // How the palette takes the keyboard on the desktop (none by default: Qt's own activation).
    // The keys a hold kept since the shortcut, and those typed until the palette has the
    // keyboard, then go to its query field, in order.
    void setKeyboardHandover(KeyboardHandover* handover);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void makePanel();

    ActionStore& m_actions;
    Preferences& m_preferences;
    std::function<std::optional<EngineDescription>()> m_defaultEngineDescription;
    std::function<void()> m_beep;
    std::unique_ptr<FloatingPanel> m_panel;
    QPointer<KeyboardHandover> m_handover;
    // While a chosen row is being handed on; a show asked for then waits for the next turn, since
    // it replaces the view that is still on the stack.
    bool m_handingOn = false;
};

} // namespace scrivlet
