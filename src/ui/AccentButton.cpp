#include "ui/AccentButton.h"

#include "ui/FocusColor.h"
#include "ui/Fonts.h"
#include "ui/Spinner.h"
#include "ui/SymbolImage.h"
#include "ui/ThemePalette.h"

#include <QFocusEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace scrivlet {

namespace {

constexpr double horizontalPadding = 12;
constexpr double verticalPadding = 6;
constexpr double cornerRadius = 7;
constexpr double symbolSpacing = 5;
constexpr double trailingSide = 12;
// Below the plate, where its shadow falls.
constexpr double shadowRoom = 1;

QFont labelFont()
{
    return systemFont(12.5, QFont::DemiBold);
}

bool isReturnKey(const QKeyEvent& key)
{
    return (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter)
        && (key.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// The return key's arrow has no icon in the freedesktop set; the key's own glyph reads the same.
void paintTrailing(QPainter& painter, const QRectF& rect, const QString& symbol, const QColor& color)
{
    if (symbol == QLatin1String("return")) {
        painter.setPen(color);
        painter.setFont(labelFont());
        painter.drawText(rect, Qt::AlignCenter, QStringLiteral("↩"));
        return;
    }
    SymbolImage::paint(painter, rect, symbol, color);
}

// The focus ring drawn on a prominent button's plate: white where it stands out enough, else the
// paper or the ink, whichever stands out more.
QColor ringOnPlate(const QColor& plate, const QColor& paper, const QColor& ink)
{
    const QColor white(Qt::white);
    if (contrastRatio(white, plate) >= focusMarkContrast)
        return white;
    return contrastRatio(paper, plate) >= contrastRatio(ink, plate) ? paper : ink;
}

// `top` at its opacity over an opaque `ground`.
QColor over(const QColor& top, const QColor& ground)
{
    const double alpha = top.alphaF();
    return QColor::fromRgbF(float(top.redF() * alpha + ground.redF() * (1 - alpha)),
        float(top.greenF() * alpha + ground.greenF() * (1 - alpha)),
        float(top.blueF() * alpha + ground.blueF() * (1 - alpha)));
}

} // namespace

AccentButton::AccentButton(const QString& text, bool prominent, QWidget* parent)
    : QAbstractButton(parent)
    , m_prominent(prominent)
{
    setText(text);
    setFont(labelFont());
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text);
    // Repaints on entering and leaving, for the hover shade.
    setAttribute(Qt::WA_Hover);
}

void AccentButton::setLeadingSymbol(const QString& symbol, double symbolSize, double frameSide)
{
    m_leadingSymbol = symbol;
    m_leadingSymbolSize = symbolSize;
    m_leadingFrame = frameSide;
    updateGeometry();
    update();
}

void AccentButton::setTrailingSymbol(const QString& symbol)
{
    m_trailingSymbol = symbol;
    updateGeometry();
    update();
}

void AccentButton::setDisabledOpacity(double opacity)
{
    if (opacity == m_disabledOpacity)
        return;
    m_disabledOpacity = opacity;
    update();
}

void AccentButton::setLabelColor(std::optional<ThemeColor> color)
{
    m_labelColor = color;
    update();
}

bool AccentButton::event(QEvent* event)
{
    // Return belongs to the button the keyboard moved to, not to the window's shortcuts.
    if (event->type() == QEvent::ShortcutOverride && hasKeyboardFocus()
        && isReturnKey(static_cast<const QKeyEvent&>(*event))) {
        event->accept();
        return true;
    }
    return QAbstractButton::event(event);
}

namespace {

// The window coming forward or going back, or a menu opening over it, moves no focus of its own:
// the button keeps whatever the keyboard gave it.
bool keepsTheFocusItHad(const QFocusEvent& event)
{
    return event.reason() == Qt::ActiveWindowFocusReason || event.reason() == Qt::PopupFocusReason;
}

} // namespace

void AccentButton::focusInEvent(QFocusEvent* event)
{
    if (!keepsTheFocusItHad(*event))
        m_keyboardFocus = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    QAbstractButton::focusInEvent(event);
}

void AccentButton::focusOutEvent(QFocusEvent* event)
{
    if (!keepsTheFocusItHad(*event))
        m_keyboardFocus = false;
    QAbstractButton::focusOutEvent(event);
}

void AccentButton::keyPressEvent(QKeyEvent* event)
{
    if (hasKeyboardFocus() && isReturnKey(*event)) {
        if (isEnabled() && !event->isAutoRepeat())
            click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void AccentButton::setProminentFill(std::optional<ThemeColor> color)
{
    m_prominentFill = color;
    update();
}

void AccentButton::setBusy(bool busy, double frameSide)
{
    if (busy == m_busy && frameSide == m_busyFrame)
        return;
    m_busy = busy;
    m_busyFrame = frameSide;
    if (busy && !m_spinner)
        m_spinner = new Spinner(frameSide, this);
    if (m_spinner) {
        m_spinner->setFixedSize(int(std::ceil(frameSide)), int(std::ceil(frameSide)));
        m_spinner->setVisible(busy);
    }
    placeSpinner();
    updateGeometry();
    update();
}

void AccentButton::resizeEvent(QResizeEvent* event)
{
    QAbstractButton::resizeEvent(event);
    placeSpinner();
}

void AccentButton::placeSpinner()
{
    if (m_spinner && m_busy)
        m_spinner->move(leadingFrame().topLeft().toPoint());
}

QRectF AccentButton::leadingFrame() const
{
    const double contentWidth = sizeHint().width() - 2 * horizontalPadding;
    const double x = (width() - contentWidth) / 2;
    const double middle = (height() - shadowRoom) / 2.0;
    const double side = leadingFrameSide();
    return QRectF(x, middle - side / 2, side, side);
}

double AccentButton::textWidth() const
{
    return text().isEmpty() ? 0 : QFontMetricsF(labelFont()).horizontalAdvance(text());
}

QSize AccentButton::sizeHint() const
{
    double width = textWidth();
    double height = QFontMetricsF(labelFont()).height();
    if (hasLeadingFrame()) {
        width += leadingFrameSide() + (text().isEmpty() ? 0 : symbolSpacing);
        height = std::max(height, leadingFrameSide());
    }
    if (!m_trailingSymbol.isEmpty())
        width += symbolSpacing + trailingSide;
    return QSize(
        int(std::ceil(width + 2 * horizontalPadding)), int(std::ceil(height + 2 * verticalPadding + shadowRoom)));
}

void AccentButton::paintEvent(QPaintEvent*)
{
    const ThemePalette palette = ThemePalettes::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Disabled, the whole button fades; pressed, only its fill does.
    if (!isEnabled())
        painter.setOpacity(m_disabledOpacity);

    const QRectF plate = QRectF(rect()).adjusted(0, 0, 0, -shadowRoom);
    QPainterPath shape;
    shape.addRoundedRect(plate, cornerRadius, cornerRadius);
    const QColor plateColor = m_prominentFill ? m_prominentFill->resolved() : palette.accent.resolved();
    QColor shadow = m_prominent ? plateColor : QColor(Qt::black);
    shadow.setAlphaF(m_prominent ? 0.25f : 0.04f);
    painter.fillPath(shape.translated(0, 1), shadow);
    QColor fill = m_prominent ? plateColor : palette.card.resolved();
    if (isDown())
        fill.setAlphaF(0.8f);
    painter.fillPath(shape, fill);
    if (underMouse() && isEnabled() && !isDown()) {
        // Under the pointer the plate lightens (prominent) or takes a shade of the ink (plain).
        QColor shade = m_prominent ? QColor(Qt::white) : palette.ink.resolved();
        shade.setAlphaF(m_prominent ? 0.14f : 0.06f);
        painter.fillPath(shape, shade);
    }
    if (!m_prominent) {
        QPainterPath border;
        border.addRoundedRect(plate.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius - 0.5, cornerRadius - 0.5);
        painter.setPen(QPen(palette.line.resolved(), 1));
        painter.drawPath(border);
        painter.setPen(Qt::NoPen);
    }
    if (hasKeyboardFocus()) {
        // An accent ring cannot show on an accent fill: there the ring is inside the edge, in white
        // unless that stands out too little from the plate.
        painter.setPen(QPen(m_prominent
                ? ringOnPlate(over(fill, palette.paper.resolved()), palette.paper.resolved(), palette.ink.resolved())
                : focusMarkColor(),
            2));
        const double inset = m_prominent ? 2 : 1;
        painter.drawRoundedRect(
            plate.adjusted(inset, inset, -inset, -inset), cornerRadius - inset, cornerRadius - inset);
        painter.setPen(Qt::NoPen);
    }
    const QColor ink = m_labelColor ? m_labelColor->resolved()
        : m_prominent               ? QColor(Qt::white)
                                    : palette.ink.resolved();

    // The content is centred as one row: leading symbol, text, trailing symbol.
    const double contentWidth = sizeHint().width() - 2 * horizontalPadding;
    double x = (width() - contentWidth) / 2;
    const double middle = plate.height() / 2.0;
    if (hasLeadingFrame()) {
        // While busy the spinner, a child, turns in the frame.
        if (!m_busy) {
            const QRectF frame(x, middle - m_leadingFrame / 2, m_leadingFrame, m_leadingFrame);
            const QRectF symbol(frame.center() - QPointF(m_leadingSymbolSize / 2, m_leadingSymbolSize / 2),
                QSizeF(m_leadingSymbolSize, m_leadingSymbolSize));
            SymbolImage::paint(painter, symbol, m_leadingSymbol, ink);
        }
        x += leadingFrameSide() + (text().isEmpty() ? 0 : symbolSpacing);
    }
    if (!text().isEmpty()) {
        painter.setPen(ink);
        painter.setFont(labelFont());
        const QRectF textRect(x, 0, textWidth() + 1, plate.height());
        painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, text());
        x += textWidth();
    }
    if (!m_trailingSymbol.isEmpty())
        paintTrailing(painter, QRectF(x + symbolSpacing, middle - trailingSide / 2, trailingSide, trailingSide),
            m_trailingSymbol, ink);
}

} // namespace scrivlet
