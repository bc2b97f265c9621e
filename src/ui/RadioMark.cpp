/*
 * Draws a radio mark by hand and describes it to screen readers as a radio button. A click or a
 * screen reader's press ends in the `clicked` signal and leaves the checked state alone; the
 * owner's setChecked() changes it, and both paintEvent() and the accessible state read it from
 * there. The first mark created registers the accessibility factory.
 */
#include "ui/RadioMark.h"

#include "ui/FocusColor.h"
#include "ui/Theme.h"
#include "ui/ThemePalette.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>

namespace scrivlet {

namespace {

// The focus ring sets this size: its radius is 7.5 + 1.5 = 9 and half its 2-point pen adds 1, so
// it reaches 10 from the centre, exactly half the side.
constexpr int side = 20;
constexpr double ringDiameter = 15;

// A radio button for screen readers: the mark is one, whatever QAbstractButton would say.
class RadioMarkAccessible : public QAccessibleWidget
{
public:
    explicit RadioMarkAccessible(QWidget* widget)
        : QAccessibleWidget(widget, QAccessible::RadioButton)
    {
        addControllingSignal(QStringLiteral("clicked(bool)"));
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = true;
        // The cast holds because the factory makes this interface only for a RadioMark.
        state.checked = static_cast<QAbstractButton*>(widget())->isChecked();
        return state;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& action) override
    {
        // click() takes the same path as the mouse, so the view hears `clicked` and decides
        // whether to light the mark.
        if (action == pressAction())
            static_cast<QAbstractButton*>(widget())->click();
    }
};

QAccessibleInterface* radioMarkAccessible(const QString& className, QObject* object)
{
    // Qt passes the meta-object's class name, which includes the namespace, so renaming either one
    // means changing this string. For other classes, returning null lets Qt try its other
    // factories.
    if (className == QLatin1String("scrivlet::RadioMark") && object && object->isWidgetType())
        return new RadioMarkAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

} // namespace

RadioMark::RadioMark(const QString& accessibleName, QWidget* parent)
    : QAbstractButton(parent)
{
    // A function-local static is initialised once, however many marks are created.
    static const bool installed = [] {
        QAccessible::installFactory(radioMarkAccessible);
        return true;
    }();
    Q_UNUSED(installed);
    setCheckable(true);
    // Otherwise Qt would unlight sibling marks by itself, past the view's store.
    setAutoExclusive(false);
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (!accessibleName.isEmpty())
        setAccessibleName(accessibleName);
    connect(&Theme::shared(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

QSize RadioMark::sizeHint() const
{
    return QSize(side, side);
}

void RadioMark::nextCheckState()
{
    // Lit by the view from its store, never by the click itself.
}

void RadioMark::paintEvent(QPaintEvent*)
{
    const ThemePalette palette = ThemePalettes::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.45);
    const QPointF centre = QRectF(rect()).center();
    const double radius = ringDiameter / 2;
    if (isChecked()) {
        const QColor accent = palette.accent.resolved();
        painter.setPen(QPen(accent, 1.6));
        painter.setBrush(Qt::NoBrush);
        // The pen straddles its path, so pulling the radius in by half the pen width keeps the
        // outer edge at 7.5; the unchosen ring below does the same with 0.7.
        painter.drawEllipse(centre, radius - 0.8, radius - 0.8);
        painter.setPen(Qt::NoPen);
        painter.setBrush(accent);
        painter.drawEllipse(centre, radius * 0.5, radius * 0.5);
    } else {
        QColor ring = palette.muted.resolved();
        ring.setAlphaF(0.6);
        painter.setPen(QPen(ring, 1.4));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(centre, radius - 0.7, radius - 0.7);
    }
    if (hasFocus()) {
        painter.setPen(QPen(focusMarkColor(), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(centre, radius + 1.5, radius + 1.5);
    }
}

} // namespace scrivlet
