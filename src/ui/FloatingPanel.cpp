#include "ui/FloatingPanel.h"

#include "ui/KeyboardHandover.h"
#include "ui/PanelPlacement.h"
#include "ui/Themed.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QStyleHints>
#include <QVBoxLayout>

namespace scrivlet {

namespace {

PanelSize sizeOf(const ScreenRect& frame)
{
    return {frame.width, frame.height};
}

} // namespace

FloatingPanel::FloatingPanel(bool focusable)
    : QWidget(nullptr,
        Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
            | (focusable ? Qt::WindowFlags() : Qt::WindowDoesNotAcceptFocus))
    , m_focusable(focusable)
{
    // Showing must leave the focus and the selection of the app in front where they are.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground);
    // A focusable panel may hold the keyboard itself, but Tab never stops on it.
    setFocusPolicy(focusable ? Qt::ClickFocus : Qt::NoFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The panel sizes itself (fitToContent), so the layout must not resize the window on its own.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    resize(10, 10);
}

void FloatingPanel::position(const std::optional<ScreenRect>& anchor, double gap)
{
    place(PanelPlacements::near(anchor, gap, sizeOf(frame()), ScreenGeometry::currentDesktop()));
}

void FloatingPanel::positionOnMouseScreen()
{
    place(PanelPlacements::onMouseScreen(sizeOf(frame()), ScreenGeometry::currentDesktop()));
}

void FloatingPanel::place(const std::optional<PanelPlacement>& placement)
{
    if (!placement) {
        center();
        return;
    }
    m_pinsTopEdge = placement->pinsTopEdge;
    setFrameOrigin(placement->origin);
}

void FloatingPanel::center()
{
    const std::optional<ScreenArea> screen = ScreenGeometry::areaOf(QGuiApplication::primaryScreen());
    if (!screen)
        return;
    const ScreenRect current = frame();
    setFrameOrigin({screen->frame.midX() - current.width / 2, screen->frame.midY() - current.height / 2});
}

void FloatingPanel::setContent(QWidget* content)
{
    delete m_themed;
    m_themed = new Themed(content, this);
    layout()->addWidget(m_themed);
    // Children added to a visible window would otherwise appear only on a later turn.
    if (isVisible())
        m_themed->show();
    const QSize fitting = layout()->sizeHint();
    const ScreenRect current = frame();
    setFrame({current.x, current.y, double(fitting.width()), double(fitting.height())});
}

QWidget* FloatingPanel::content() const
{
    return m_themed ? m_themed->content() : nullptr;
}

ScreenRect FloatingPanel::frame() const
{
    if (m_frame)
        return *m_frame;
    return ScreenGeometry::fromQt(QRectF(geometry()), ScreenGeometry::primaryBottomInQt());
}

void FloatingPanel::setFrame(const ScreenRect& proposed)
{
    const QScreen* onScreen = screen() ? screen() : QGuiApplication::primaryScreen();
    const std::optional<ScreenArea> area = ScreenGeometry::areaOf(onScreen);
    const ScreenRect taken = PanelPlacements::resizedFrame(
        frame(), proposed, isVisible(), m_pinsTopEdge, area ? std::optional(area->visibleFrame) : std::nullopt);
    m_frame = taken;
    setGeometry(ScreenGeometry::toQt(taken, ScreenGeometry::primaryBottomInQt()).toRect());
}

void FloatingPanel::setFrameOrigin(ScreenPoint origin)
{
    const ScreenRect current = frame();
    setFrame({origin.x, origin.y, current.width, current.height});
}

void FloatingPanel::orderFront()
{
    if (!isVisible())
        show();
    raise();
}

void FloatingPanel::orderOut()
{
    hide();
}

void FloatingPanel::makeKey()
{
    if (!m_focusable)
        return;
    orderFront();
    // The first control that takes the keyboard, unless the content chose one.
    if (!focusWidget())
        focusNextChild();
    if (m_handover)
        m_handover->bring(this);
    else
        activateWindow();
}

void FloatingPanel::setKeyboardHandover(KeyboardHandover* handover)
{
    m_handover = handover;
}

void FloatingPanel::setIgnoresMouseEvents(bool ignores)
{
    // Out of the window manager's hands too: it would otherwise catch the clicks in its frame.
    setWindowFlag(Qt::WindowTransparentForInput, ignores);
    setWindowFlag(Qt::X11BypassWindowManagerHint, ignores);
    setAttribute(Qt::WA_TransparentForMouseEvents, ignores);
}

bool FloatingPanel::event(QEvent* event)
{
    // A panel hidden while the button is held never hears it come up.
    if (event->type() == QEvent::Hide)
        m_backgroundPress.reset();
    if (event->type() != QEvent::LayoutRequest)
        return QWidget::event(event);
    const bool handled = QWidget::event(event);
    fitToContent();
    return handled;
}

void FloatingPanel::fitToContent()
{
    if (!m_themed)
        return;
    const QSize fitting = layout()->sizeHint();
    const ScreenRect current = frame();
    if (fitting == QSize(int(current.width), int(current.height)))
        return;
    setFrame({current.x, current.y, double(fitting.width()), double(fitting.height())});
}

void FloatingPanel::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (m_onCancel)
            m_onCancel();
        return;
    }
    QWidget::keyPressEvent(event);
}

void FloatingPanel::mousePressEvent(QMouseEvent* event)
{
    // Only presses that no control of the content took arrive here: the background. Nothing moves
    // yet: a press that drags no further is a click (mouseMoveEvent).
    m_backgroundPress.reset();
    if (m_movableByBackground && event->button() == Qt::LeftButton) {
        m_backgroundPress = BackgroundPress {event->globalPosition(), frame().origin()};
        return;
    }
    QWidget::mousePressEvent(event);
}

void FloatingPanel::mouseMoveEvent(QMouseEvent* event)
{
    // We move the panel ourselves rather than hand the move to the window manager
    // (QWindow::startSystemMove): the manager starts its move a moment after it is asked, and when
    // the button is up by then (a click, or a short flick) it goes on moving the window with the
    // pointer until the next click or key, which it takes to end the move and which so never
    // reaches the panel. Here the panel moves only on the motion of a held button, which X delivers
    // to us alone while the button is down (the press grabbed the pointer for this window), so the
    // drag ends with the button whatever happens.
    if (!m_backgroundPress || !(event->buttons() & Qt::LeftButton)) {
        m_backgroundPress.reset();
        QWidget::mouseMoveEvent(event);
        return;
    }
    // Global positions: the window moves under the pointer, the screen does not.
    const QPointF travelled = event->globalPosition() - m_backgroundPress->pointer;
    if (!m_backgroundPress->dragging
        && travelled.manhattanLength() < QGuiApplication::styleHints()->startDragDistance())
        return;
    m_backgroundPress->dragging = true;
    // Qt's y grows downward, the frame's upward.
    const ScreenPoint origin = m_backgroundPress->origin;
    setFrameOrigin({origin.x + travelled.x(), origin.y - travelled.y()});
}

void FloatingPanel::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_backgroundPress && event->button() == Qt::LeftButton) {
        m_backgroundPress.reset();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

} // namespace scrivlet
