/*
 * Draws one overlay ring that follows the focus within a root widget. Each focus change in the
 * application leads to follow(), which decides whether the control gets a ring and watches it and
 * its ancestors below the root; their moves come back through eventFilter() to place(), and
 * paintEvent() draws inside the geometry set there. Choices for a control are kept as dynamic
 * properties on it, so callers need no ring at hand, but setting one does not by itself refresh a
 * ring already shown.
 */
#include "ui/FocusRing.h"

#include "ui/FocusColor.h"
#include "ui/KeyboardReach.h"
#include "ui/Theme.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QPainter>
#include <QVariant>

#include <algorithm>

namespace scrivlet {

namespace {

constexpr int ringWidth = 2;
constexpr int ringGap = 1;
constexpr const char* gapProperty = "scrivletFocusRingGap";
constexpr const char* roundProperty = "scrivletFocusRingRound";
constexpr const char* whileFocusedProperty = "scrivletFocusRingWhileFocused";

int outsetFor(const QWidget* target)
{
    // An unset property is told apart from a gap of 0: unset gives 2 + 1 = 3, a gap of 0 gives 2.
    const QVariant gap = target ? target->property(gapProperty) : QVariant();
    return ringWidth + (gap.isValid() ? gap.toInt() : ringGap);
}

// Needs a non-null widget; follow() checks that first.
bool isRinged(const QWidget* focused)
{
    return hasKeyboardFocus(focused) || focused->property(whileFocusedProperty).toBool()
        || qobject_cast<const QComboBox*>(focused);
}

} // namespace

void FocusRing::setRound(QWidget* target)
{
    target->setProperty(roundProperty, true);
}

void FocusRing::ringWhileFocused(QWidget* field)
{
    field->setProperty(whileFocusedProperty, true);
}

void FocusRing::setGap(QWidget* target, int gap)
{
    target->setProperty(gapProperty, gap);
}

FocusRing::FocusRing(QWidget* root)
    : QWidget(root)
{
    // The ring lies over the control, so clicks have to pass through it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    hide();
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { follow(now); });
    connect(&Theme::shared(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void FocusRing::follow(QWidget* focused)
{
    // Drops the old filters first, or moves of the previous control's ancestors would still reach
    // the ring; widgets deleted meanwhile read as null.
    for (const QPointer<QWidget>& watched : std::as_const(m_watched)) {
        if (watched)
            watched->removeEventFilter(this);
    }
    m_watched.clear();
    // The root itself gets no ring, nor does a widget in another window.
    const bool inside = focused && focused != parentWidget() && parentWidget()->isAncestorOf(focused);
    m_target = inside && isRinged(focused) ? focused : nullptr;
    if (!m_target) {
        hide();
        return;
    }
    // The control may move or change size (a chip that reflows), or a page holding it may scroll:
    // the ring moves with any of them.
    for (QWidget* widget = m_target; widget && widget != parentWidget(); widget = widget->parentWidget()) {
        widget->installEventFilter(this);
        m_watched.append(widget);
    }
    place();
    show();
    // Siblings created after the ring would otherwise cover it.
    raise();
}

void FocusRing::place()
{
    // In the root's coordinates, as the ring is its direct child. A control of 100 by 30 at (20,
    // 10) with the default gap gets a ring of 106 by 36 at (17, 7).
    const QRect area(m_target->mapTo(parentWidget(), QPoint(0, 0)), m_target->size());
    const int outset = outsetFor(m_target);
    setGeometry(area.adjusted(-outset, -outset, outset, outset));
    update();
}

bool FocusRing::eventFilter(QObject* watched, QEvent* event)
{
    const bool ours = std::any_of(m_watched.cbegin(), m_watched.cend(),
        [watched](const QPointer<QWidget>& widget) { return widget.data() == watched; });
    if (m_target && ours) {
        if (event->type() == QEvent::Move || event->type() == QEvent::Resize)
            place();
        else if (watched == m_target && event->type() == QEvent::Hide)
            hide();
    }
    return QWidget::eventFilter(watched, event);
}

void FocusRing::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(focusMarkColor(), ringWidth));
    painter.setBrush(Qt::NoBrush);
    const QRectF ring = QRectF(rect()).adjusted(ringWidth / 2.0, ringWidth / 2.0, -ringWidth / 2.0, -ringWidth / 2.0);
    // Round the control's own corners, at the distance the ring keeps.
    const bool round = m_target && m_target->property(roundProperty).toBool();
    // A default gap gives a radius of 8, a gap of 4 gives 8 + 6 - 3 = 11; half the height is the
    // cap, so low controls get plain round ends.
    const double radius
        = round ? ring.height() / 2 : std::min(ring.height() / 2, 8.0 + outsetFor(m_target) - (ringWidth + ringGap));
    painter.drawRoundedRect(ring, radius, radius);
}

} // namespace scrivlet
