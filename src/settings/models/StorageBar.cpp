#include "settings/models/StorageBar.h"

#include "settings/models/DownloadProgressText.h"
#include "settings/models/StorageBarLayout.h"
#include "ui/PlainText.h"
#include "ui/SemanticColors.h"
#include "ui/Theme.h"
#include "ui/ThemeColor.h"

#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

namespace scrivlet {

namespace {

constexpr double barHeight = 16;
constexpr double capsuleHeight = 8;

} // namespace

StorageBar::StorageBar(QWidget* parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("Space used by downloaded models"));
    connect(&Theme::shared(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void StorageBar::setEntries(QList<Entry> entries, double total)
{
    if (m_entries == entries && m_total == total)
        return;
    m_entries = std::move(entries);
    m_total = total;
    QStringList spoken;
    for (const Entry& entry : std::as_const(m_entries))
        spoken.append(entry.name + QStringLiteral(": ") + DownloadProgressText::byteCount(entry.bytes));
    setAccessibleDescription(spoken.join(QStringLiteral(", ")));
    update();
}

QRectF StorageBar::capsule() const
{
    return QRectF(0, (height() - capsuleHeight) / 2, width(), capsuleHeight);
}

QList<QRectF> StorageBar::segmentRects() const
{
    QList<qint64> sizes;
    for (const Entry& entry : m_entries)
        sizes.append(entry.bytes);
    const QRectF bar = capsule();
    QList<QRectF> rects;
    for (const StorageSegment& segment : storageSegments(sizes, m_total, bar.width()))
        rects.append(QRectF(bar.left() + segment.x, bar.top(), segment.width, bar.height()));
    return rects;
}

QString StorageBar::toolTipAt(QPointF point) const
{
    const QList<QRectF> rects = segmentRects();
    for (qsizetype index = 0; index < rects.size(); ++index) {
        if (rects.at(index).width() > 0 && rects.at(index).adjusted(0, -4, 0, 4).contains(point))
            return m_entries.at(index).name + QStringLiteral(": ")
                + DownloadProgressText::byteCount(m_entries.at(index).bytes);
    }
    return {};
}

QSize StorageBar::sizeHint() const
{
    return QSize(200, int(barHeight));
}

QSize StorageBar::minimumSizeHint() const
{
    return QSize(40, int(barHeight));
}

void StorageBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bar = capsule();
    QPainterPath clip;
    clip.addRoundedRect(bar, capsuleHeight / 2, capsuleHeight / 2);
    painter.fillPath(clip, SemanticColors::neutralBackground.resolved());
    painter.setClipPath(clip);
    const QList<QRectF> rects = segmentRects();
    for (qsizetype index = 0; index < rects.size(); ++index)
        painter.fillRect(rects.at(index), colorFromHex(m_entries.at(index).colorHex));
}

bool StorageBar::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString text = toolTipAt(help->pos());
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), plainToolTip(text), this);
        return true;
    }
    return QWidget::event(event);
}

} // namespace scrivlet
