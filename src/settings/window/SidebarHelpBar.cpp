/*
 * Draws the two buttons at the foot of the settings sidebar and ties them to the update checker
 * and the window opener. A button stores a symbol, a title and a mark, and works out its geometry
 * from them on every paint. The bar keeps no release state of its own: refresh() reads the checker
 * and passes the result to the Updates button, once at construction and again on each
 * availableChanged. The texts of the Support button are set once and stay.
 */
#include "settings/window/SidebarHelpBar.h"

#include "shell/UpdateChecker.h"
#include "shell/WindowOpener.h"
#include "ui/FocusMark.h"
#include "ui/Fonts.h"
#include "ui/PlainText.h"
#include "ui/SymbolImage.h"
#include "ui/ThemePalette.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace scrivlet {

namespace {

constexpr double symbolPoints = 11;
constexpr double spacing = 5;
constexpr double dotSide = 6;

QFont titleFont()
{
    return systemFont(11.5, QFont::Medium);
}

} // namespace

HelpBarButton::HelpBarButton(const QString& symbol, const QString& title, QWidget* parent)
    : QAbstractButton(parent)
    , m_symbol(symbol)
{
    setTitle(title);
    // A click leaves the keyboard focus where it was; Tab can still reach the button.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void HelpBarButton::setTitle(const QString& title)
{
    setText(title);
    setAccessibleName(title);
    // The size hint depends on the title's width, so the layout has to ask for it again.
    updateGeometry();
    update();
}

void HelpBarButton::setMarked(bool marked)
{
    if (m_marked == marked)
        return;
    m_marked = marked;
    update();
}

QSize HelpBarButton::sizeHint() const
{
    const QFontMetricsF metrics(titleFont());
    // The dot and its gap are counted even while unmarked, so setMarked() needs a repaint but no
    // new layout.
    const double width = symbolPoints + spacing + metrics.horizontalAdvance(text()) + spacing + dotSide + 16;
    return QSize(int(std::ceil(width)), int(std::ceil(metrics.height())) + 12);
}

void HelpBarButton::paintEvent(QPaintEvent*)
{
    const ThemePalette palette = ThemePalettes::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Inset by half a pixel so that the one-pixel border runs along pixel centres and is not cut
    // off at the widget's edge.
    const QRectF plate = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(plate, 8, 8);
    QColor fill = palette.card.resolved();
    if (isDown())
        fill = fill.darker(108);
    painter.fillPath(shape, fill);
    if (hasFocus()) {
        paintFocusMark(painter, QRectF(rect()), 8);
    } else {
        painter.setPen(QPen(palette.line.resolved(), 1));
        painter.drawPath(shape);
    }

    // Symbol, title and dot, centred together.
    const QFont font = titleFont();
    const QFontMetricsF metrics(font);
    const double textWidth = metrics.horizontalAdvance(text());
    const double whole = symbolPoints + spacing + textWidth + (m_marked ? spacing + dotSide : 0);
    // Centred, but never less than 6 from the left, so a title that is too long loses its end and
    // not its symbol.
    double x = std::max(6.0, (width() - whole) / 2);
    const double middle = height() / 2.0;
    const QColor ink = palette.ink.resolved();
    SymbolImage::paint(painter, QRectF(x, middle - symbolPoints / 2, symbolPoints, symbolPoints), m_symbol, ink);
    x += symbolPoints + spacing;
    painter.setFont(font);
    painter.setPen(ink);
    // With a width of 60, a title 40 wide and the mark on, x is 22 here and room is 60 - 22 - 6 -
    // 11 = 21, so the title is elided. At the minimum width of 40, room is still 1.
    const double room = width() - x - 6 - (m_marked ? spacing + dotSide : 0);
    painter.drawText(QRectF(x, 0, room, height()), Qt::AlignLeft | Qt::AlignVCenter,
        metrics.elidedText(text(), Qt::ElideRight, room));
    if (m_marked) {
        // The smaller of the two widths keeps the dot beside a short title and inside the plate
        // after an elided one.
        x += std::min(textWidth, room) + spacing;
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette.accent.resolved());
        painter.drawEllipse(QRectF(x, middle - dotSide / 2, dotSide, dotSide));
    }
}

SidebarHelpBar::SidebarHelpBar(UpdateChecker& updates, WindowOpener& windows, QWidget* parent)
    : QWidget(parent)
    , m_checker(updates)
    , m_updates(new HelpBarButton(QStringLiteral("arrow.triangle.2.circlepath"), QStringLiteral("Updates")))
    , m_support(new HelpBarButton(QStringLiteral("lifepreserver"), QStringLiteral("Support")))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    // The buttons were made without a parent; adding them to this widget's layout makes the bar
    // their owner. Equal stretch factors share the width evenly.
    layout->addWidget(m_updates, 1);
    layout->addWidget(m_support, 1);

    const QString supportHint = QStringLiteral("Contact Support: report a problem or ask a question");
    m_support->setToolTip(plainToolTip(supportHint));
    m_support->setAccessibleDescription(supportHint);
    connect(m_updates, &QAbstractButton::clicked, &updates, &UpdateChecker::checkNow);
    // The opener is captured by reference and must outlive the bar; with this as context, the
    // connection ends when the bar is destroyed.
    connect(m_support, &QAbstractButton::clicked, this, [&windows] { windows.showSupport(); });
    connect(&updates, &UpdateChecker::availableChanged, this, &SidebarHelpBar::refresh);
    // A release found before the bar existed sends no new signal, so the present state is read
    // once here.
    refresh();
}

void SidebarHelpBar::refresh()
{
    const std::optional<AppRelease>& release = m_checker.available();
    m_updates->setTitle(release ? QStringLiteral("Update") : QStringLiteral("Updates"));
    m_updates->setMarked(release.has_value());
    // The version is the server's text.
    const QString hint = release ? QStringLiteral("Version ") + release->version + QStringLiteral(" is available")
                                 : QStringLiteral("Check for Updates");
    m_updates->setToolTip(plainToolTip(hint));
    m_updates->setAccessibleDescription(hint);
}

} // namespace scrivlet
