/*
 * Paints one row of the list and passes pointer events to its owner through two callbacks. The
 * title and keys are derived from the row's choice on each call, so the painting and the
 * accessible name cannot drift apart. The row never highlights itself: the owner sets that state,
 * and the setters only store it and ask for a repaint. Painting works inwards from both ends, the
 * tile on the left and the key caps and kind label on the right, and the title with its badge
 * shares what is left.
 */
#include "palette/PaletteRow.h"

#include "palette/PaletteRows.h"
#include "ui/Fonts.h"
#include "ui/Keycaps.h"
#include "ui/PlainText.h"
#include "ui/ThemePalette.h"
#include "ui/Tiles.h"

#include <QAccessibleWidget>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace scrivlet {

namespace {

constexpr double paddingAcross = 10;
constexpr double partSpacing = 10;
constexpr double tileSide = 24;
constexpr double badgePaddingAcross = 6;
constexpr double badgePaddingDown = 2;
constexpr double cornerRadius = 8;

QFont titleFont()
{
    return systemFont(13.5, QFont::Medium);
}

QFont smallFont()
{
    return systemFont(10.5, QFont::DemiBold);
}

QString badgeText()
{
    return QStringLiteral("For AI chats");
}

QString quoted(const QString& text)
{
    return QStringLiteral("“") + text + QStringLiteral("”");
}

class RowAccessible : public QAccessibleWidget
{
public:
    explicit RowAccessible(PaletteRow* row)
        : QAccessibleWidget(row, QAccessible::Button)
    { }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.selectable = true;
        // Read from the row whenever the state is asked for, so no second copy has to be kept in
        // step with the highlight.
        state.selected = static_cast<PaletteRow*>(widget())->isHighlighted();
        return state;
    }
};

QAccessibleInterface* rowAccessible(const QString& className, QObject* object)
{
    // The class name is the one moc records, namespace included, so renaming the class or the
    // namespace means changing this string too. A null result lets Qt go on to its other
    // factories.
    if (className == QLatin1String("scrivlet::PaletteRow") && object && object->isWidgetType())
        return new RowAccessible(static_cast<PaletteRow*>(object));
    return nullptr;
}

} // namespace

PaletteRow::PaletteRow(Look look, QWidget* parent)
    : QWidget(parent)
    , m_look(std::move(look))
{
    // Factories are registered for the whole process, so a static local lets the first row install
    // this one and keeps later rows from adding it again.
    static const bool accessibleInstalled = [] {
        QAccessible::installFactory(rowAccessible);
        return true;
    }();
    Q_UNUSED(accessibleInstalled);
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Without tracking, Qt sends move events only while a button is held, and onPointer would miss
    // plain hovering.
    setMouseTracking(true);
    const QString title = titleLead() + titleText();
    setAccessibleName(title);
    if (m_look.choice.kind() != PaletteChoice::Kind::Action)
        setToolTip(plainToolTip(title));
}

void PaletteRow::setHighlighted(bool highlighted)
{
    // An unchanged state returns early, so an owner may set it on every row without causing
    // needless repaints.
    if (highlighted == m_highlighted)
        return;
    m_highlighted = highlighted;
    update();
}

void PaletteRow::setDimmed(bool dimmed)
{
    if (dimmed == m_dimmed)
        return;
    m_dimmed = dimmed;
    update();
}

QString PaletteRow::titleLead() const
{
    switch (m_look.choice.kind()) {
    case PaletteChoice::Kind::Action:
        return {};
    case PaletteChoice::Kind::Custom:
        return QStringLiteral("Ask: ");
    case PaletteChoice::Kind::Remember:
        return QStringLiteral("Remember: ");
    }
    return {};
}

QString PaletteRow::titleText() const
{
    switch (m_look.choice.kind()) {
    case PaletteChoice::Kind::Action:
        // The dereference relies on an action choice always carrying its action, as it does in
        // paintEvent and keys.
        return m_look.choice.action()->displayName();
    case PaletteChoice::Kind::Custom:
        return quoted(m_look.choice.text());
    case PaletteChoice::Kind::Remember:
        // A remembered text can be a whole capture with line breaks, so it is made one short line
        // before it is quoted. A request is quoted whole and cut only when painted.
        return quoted(PaletteRows::shortText(m_look.choice.text()));
    }
    return {};
}

// Rows for a request or a remembered text show the Return key. An action shows its own shortcut,
// or no caps if it has none.
QStringList PaletteRow::keys() const
{
    if (m_look.choice.kind() != PaletteChoice::Kind::Action)
        return {QStringLiteral("↩")};
    const std::optional<KeyCombo>& shortcut = m_look.choice.action()->shortcut;
    return shortcut ? shortcut->displayParts() : QStringList();
}

QSize PaletteRow::sizeHint() const
{
    return {400, height};
}

QSize PaletteRow::minimumSizeHint() const
{
    return {100, height};
}

void PaletteRow::paintEvent(QPaintEvent*)
{
    const ThemePalette palette = ThemePalettes::current();
    const QColor ink = m_highlighted ? QColor(Qt::white) : palette.ink.resolved();
    const QColor muted = palette.muted.resolved();
    const QRectF area(rect());
    const double middle = area.center().y();

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Set on the painter before anything is drawn, so it fades the background, tile, caps and
    // texts alike.
    if (m_dimmed)
        painter.setOpacity(0.5);
    if (m_highlighted) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette.accent.resolved());
        painter.drawRoundedRect(area, cornerRadius, cornerRadius);
    }

    // The tile.
    double x = paddingAcross;
    const QRectF tile(x, middle - tileSide / 2, tileSide, tileSide);
    switch (m_look.choice.kind()) {
    case PaletteChoice::Kind::Action:
        Tiles::paintIconTile(painter, tile, m_look.choice.action()->symbol, m_look.choice.action()->colorHex);
        break;
    case PaletteChoice::Kind::Custom:
        Tiles::paintIconTile(painter, tile, QStringLiteral("wand.and.stars"), QStringLiteral("47AED8"));
        break;
    case PaletteChoice::Kind::Remember:
        Tiles::paintIconTile(painter, tile, QStringLiteral("brain.head.profile"), QStringLiteral("9A7CF0"));
        break;
    }
    // The text starts at 10 + 24 + 10 = 44.
    x += tileSide + partSpacing;

    // The right end, from the right edge inwards: key caps, then the kind label.
    double right = area.width() - paddingAcross;
    const QStringList capKeys = keys();
    if (!capKeys.isEmpty()) {
        const QSizeF caps = Keycaps::rowSize(capKeys, Keycaps::Size::Small);
        Keycaps::paint(
            painter, QPointF(right - caps.width(), middle - caps.height() / 2), capKeys, Keycaps::Size::Small);
        // In a row 500 wide, right starts at 490; caps 40 wide are drawn from 450, and right
        // becomes 440. Without caps the label moves out to the edge.
        right -= caps.width() + partSpacing;
    }
    const QFontMetricsF smallMetrics(smallFont());
    if (!m_look.kindLabel.isEmpty()) {
        const double width = smallMetrics.horizontalAdvance(m_look.kindLabel);
        painter.setFont(smallFont());
        painter.setPen(m_highlighted ? QColor(Qt::white) : muted);
        painter.drawText(QRectF(right - width, 0, width + 1, area.height()),
            Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, m_look.kindLabel);
        right -= width + partSpacing;
    }

    // The badge goes right after the title, so its room is kept first.
    double badgeWidth = 0;
    if (m_look.showsBadge)
        badgeWidth = std::ceil(smallMetrics.horizontalAdvance(badgeText()) + 2 * badgePaddingAcross);

    const QFontMetricsF titleMetrics(titleFont());
    painter.setFont(titleFont());
    const QString lead = titleLead();
    if (!lead.isEmpty()) {
        QColor leadColor = muted;
        if (m_look.choice.kind() == PaletteChoice::Kind::Remember && m_highlighted) {
            leadColor = Qt::white;
            leadColor.setAlphaF(0.8f);
        }
        painter.setPen(leadColor);
        painter.drawText(
            QRectF(x, 0, area.width(), area.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, lead);
        x += titleMetrics.horizontalAdvance(lead);
    }
    // With x at 44, right at 440 and a badge 80 wide, the title gets 440 - 44 - (80 + 10) = 306.
    // The clamp keeps a very narrow row from giving a negative width.
    const double titleRoom = std::max(0.0, right - x - (badgeWidth > 0 ? badgeWidth + partSpacing : 0));
    const QString title = titleMetrics.elidedText(titleText(), Qt::ElideRight, titleRoom);
    painter.setPen(ink);
    painter.drawText(
        QRectF(x, 0, titleRoom + 1, area.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, title);
    // Moves on by the width of the title as drawn. In the example above a full title ends at 350,
    // so the badge runs from 360 to exactly 440; a shorter title pulls the badge in with it.
    x += titleMetrics.horizontalAdvance(title) + partSpacing;

    if (badgeWidth > 0) {
        const double badgeHeight = std::ceil(smallMetrics.height() + 2 * badgePaddingDown);
        const QRectF badge(x, middle - badgeHeight / 2, badgeWidth, badgeHeight);
        QColor fill = m_highlighted ? QColor(Qt::white) : palette.tintBackground.resolved();
        // On the accent colour the badge is a faint white wash, which keeps its white text
        // readable.
        if (m_highlighted)
            fill.setAlphaF(0.22f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(badge, badgeHeight / 2, badgeHeight / 2);
        painter.setFont(smallFont());
        painter.setPen(m_highlighted ? QColor(Qt::white) : palette.tintText.resolved());
        painter.drawText(badge, Qt::AlignCenter | Qt::TextSingleLine, badgeText());
    }
}

void PaletteRow::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    // A row that scrolls under a resting pointer is entered as well. The global position stays the
    // same then, where a local one would not, so the receiver can tell this from a real movement.
    if (onPointer)
        onPointer(event->globalPosition());
}

void PaletteRow::mouseMoveEvent(QMouseEvent* event)
{
    QWidget::mouseMoveEvent(event);
    if (onPointer)
        onPointer(event->globalPosition());
}

void PaletteRow::mousePressEvent(QMouseEvent* event)
{
    // The base class ignores the press, which lets it travel on to the parent widget. A handled
    // left click stays accepted and stops here.
    if (event->button() != Qt::LeftButton || !isEnabled()) {
        QWidget::mousePressEvent(event);
        return;
    }
    // The click may hand the row on and close the palette: nothing of this row is touched after.
    if (onClick) {
        // The call may destroy this row and its onClick member with it. Running a local copy keeps
        // the function alive until it returns.
        const std::function<void()> click = onClick;
        click();
    }
}

} // namespace scrivlet
