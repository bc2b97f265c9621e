#include "settings/providers/ModelBrowserRow.h"

#include "ui/FocusMark.h"
#include "ui/Fonts.h"
#include "ui/KeyboardReach.h"
#include "ui/Pill.h"
#include "ui/SymbolImage.h"
#include "ui/Theme.h"
#include "ui/ThemePalette.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>

namespace scrivlet {

namespace {

QFont monospaced(double points)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(systemFont(points).pointSizeF());
    return font;
}

} // namespace

ModelBrowserRow::ModelBrowserRow(RemoteModel model, bool selected, QWidget* parent)
    : QAbstractButton(parent)
    , m_model(std::move(model))
    , m_selected(selected)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    makeReturnPressRow(this);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCheckable(true);
    setChecked(selected);
    const QString title = m_model.name.value_or(m_model.id);
    setText(title);
    QString spoken = title;
    if (!priceShown().isEmpty())
        spoken += QStringLiteral(", ") + priceShown();
    setAccessibleName(spoken);
    connect(&Theme::shared(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

bool ModelBrowserRow::showsFreePill() const
{
    return m_model.inputPricePerMillion && m_model.outputPricePerMillion && *m_model.inputPricePerMillion == 0
        && *m_model.outputPricePerMillion == 0;
}

QString ModelBrowserRow::priceShown() const
{
    if (showsFreePill())
        return QStringLiteral("Free");
    return m_model.priceText().value_or(QString());
}

QSize ModelBrowserRow::sizeHint() const
{
    const double lines = m_model.name ? 2 : 1;
    return QSize(300, int(10 + lines * 16 + (lines - 1)));
}

void ModelBrowserRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ThemePalette palette = ThemePalettes::current();
    if (underMouse() || hasFocus()) {
        QColor hover = palette.accent.resolved();
        hover.setAlphaF(0.10);
        painter.fillRect(rect(), hover);
    }
    if (hasFocus())
        paintFocusMark(painter, QRectF(rect()), 5);
    const QRectF bounds = QRectF(rect()).adjusted(12, 5, -12, -5);
    double x = bounds.left();
    if (m_selected)
        SymbolImage::paint(painter, QRectF(x, bounds.center().y() - 6, 12, 12), QStringLiteral("checkmark"),
            palette.accent.resolved());
    x += 12 + 8;

    double end = bounds.right();
    if (showsFreePill()) {
        const QSizeF size = Pill::idealSize(QStringLiteral("Free"), false, std::nullopt);
        Pill::paint(painter,
            QRectF(end - size.width(), bounds.center().y() - size.height() / 2, size.width(), size.height()),
            QStringLiteral("Free"), PillStyle::Green, false, std::nullopt);
        end -= size.width() + 8;
    } else if (const QString price = priceShown(); !price.isEmpty()) {
        const QFont font = systemFont(10.5);
        const double width = QFontMetricsF(font).horizontalAdvance(price);
        painter.setFont(font);
        painter.setPen(palette.muted.resolved());
        painter.drawText(
            QRectF(end - width, bounds.top(), width, bounds.height()), Qt::AlignVCenter | Qt::AlignRight, price);
        end -= width + 8;
    }

    const double width = std::max(0.0, end - x);
    const QFont titleFont = systemFont(12.5, QFont::Medium);
    const QString title = m_model.name.value_or(m_model.id);
    painter.setPen(palette.ink.resolved());
    painter.setFont(titleFont);
    if (!m_model.name) {
        painter.drawText(QRectF(x, bounds.top(), width, bounds.height()), Qt::AlignVCenter | Qt::AlignLeft,
            QFontMetricsF(titleFont).elidedText(title, Qt::ElideRight, width));
        return;
    }
    const double half = bounds.height() / 2;
    painter.drawText(QRectF(x, bounds.top(), width, half), Qt::AlignVCenter | Qt::AlignLeft,
        QFontMetricsF(titleFont).elidedText(title, Qt::ElideRight, width));
    const QFont idFont = monospaced(10.5);
    painter.setFont(idFont);
    painter.setPen(palette.muted.resolved());
    painter.drawText(QRectF(x, bounds.top() + half, width, half), Qt::AlignVCenter | Qt::AlignLeft,
        QFontMetricsF(idFont).elidedText(m_model.id, Qt::ElideRight, width));
}

} // namespace scrivlet
