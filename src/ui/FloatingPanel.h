#pragma once

#include "ui/PanelPlacement.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace scrivlet {

class KeyboardHandover;
class Themed;

// The one window class behind everything the fix pipeline shows over other apps: the preview, the
// quick-actions palette and the toasts. A frameless tool window that stays above normal windows and
// never takes focus when shown. A focusable panel (preview, palette) takes the keyboard when asked
// with makeKey() (through a KeyboardHandover on the desktop); the others never do. It places itself next to the
// selection or on the screen under the mouse, and keeps its top edge still (or its bottom edge, when placed above the
// selection) while its content grows or shrinks.
//
// Frames are in the y-up space of ScreenGeometry.h.
class FloatingPanel : public QWidget
{
    Q_OBJECT

public:
    explicit FloatingPanel(bool focusable);

    bool isFocusable() const { return m_focusable; }
    bool pinsTopEdge() const { return m_pinsTopEdge; }
    void setPinsTopEdge(bool pins) { m_pinsTopEdge = pins; }
    // What Esc does; nothing when empty.
    void setOnCancel(std::function<void()> onCancel) { m_onCancel = std::move(onCancel); }

    // Below the anchor, above it when there is no room below, or without one high on the screen
    // under the mouse. The preview uses a gap of 10, the toasts 8.
    void position(const std::optional<ScreenRect>& anchor, double gap);
    // Centred, high on the screen under the mouse (the palette's place).
    void positionOnMouseScreen();
    // Moves the panel to the middle of the main screen.
    void center();

    // Hosts `content` as the panel's whole content, themed, and sizes the panel to it. The panel
    // takes ownership; an earlier content is deleted.
    void setContent(QWidget* content);
    QWidget* content() const;

    // Where the panel was put last. Only the panel moves itself (its own drag included), but
    // while the window manager takes a window just shown in, the window system may report it
    // elsewhere for a moment (openbox: at its frame's first place, the screen's top left corner):
    // a resize in place taken from such a report would leave the panel there.
    ScreenRect frame() const;
    // Every frame change goes through here: a resize in place of a visible panel keeps the pinned
    // edge still and stays inside the screen; anything else is taken as it is.
    void setFrame(const ScreenRect& frame);
    void setFrameOrigin(ScreenPoint origin);

    // Shown above other windows without activating anything; hidden.
    void orderFront();
    void orderOut();
    // A focusable panel takes the keyboard: through the handover when it has one (the desktop's,
    // so that nothing typed meanwhile reaches the app behind), else by Qt's own activation.
    void makeKey();
    void setKeyboardHandover(KeyboardHandover* handover);

    // A panel that ignores the mouse lets every click through to the window below.
    void setIgnoresMouseEvents(bool ignores);
    // A movable panel follows the pointer while the left button, pressed on its background, drags
    // it past the platform's drag distance; a press that does not drag stays a plain click.
    void setMovableByBackground(bool movable) { m_movableByBackground = movable; }

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // Takes a placement; none (no screen at all) centres the panel.
    void place(const std::optional<PanelPlacement>& placement);
    // Follows the content's size hint through setFrame, so the pinned edge holds.
    void fitToContent();

    bool m_focusable;
    bool m_pinsTopEdge = true;
    bool m_movableByBackground = true;
    // A left press on the background, while its button is held: where the pointer (Qt's global
    // space) and the panel were, and whether it has become a drag.
    struct BackgroundPress
    {
        QPointF pointer;
        ScreenPoint origin;
        bool dragging = false;
    };
    std::optional<BackgroundPress> m_backgroundPress;
    // The frame last given through setFrame.
    std::optional<ScreenRect> m_frame;
    std::function<void()> m_onCancel;
    Themed* m_themed = nullptr;
    QPointer<KeyboardHandover> m_handover;
};

} // namespace scrivlet
