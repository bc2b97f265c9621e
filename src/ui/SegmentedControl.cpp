/*
 * Draws a rounded track and lays a row of checkable buttons on it, with the control alone deciding
 * which one is lit. A click goes from the segment's clicked signal to setCurrentIndex(), which
 * sets the checked state of every segment, and then out as the activated signal. The segments are
 * child widgets, so their plates and text are painted over the track.
 */
#include "ui/SegmentedControl.h"

#include "ui/FocusMark.h"
#include "ui/Fonts.h"
#include "ui/SemanticColors.h"
#include "ui/Theme.h"
#include "ui/ThemePalette.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace scrivlet {

namespace {

constexpr double trackRadius = 7;
constexpr double segmentRadius = 5.5;
constexpr int trackInset = 2;
constexpr double segmentPadding = 12;
constexpr int segmentHeight = 22;

QFont segmentFont(bool lit)
{
    return systemFont(12, lit ? QFont::DemiBold : QFont::Normal);
}

// One segment: its text, on a raised card-coloured plate while lit.
class Segment : public QAbstractButton
{
public:
    Segment(const QString& text, QWidget* parent)
        : QAbstractButton(parent)
    {
        setText(text);
        setAccessibleName(text);
        setCheckable(true);
        // An exclusive group would refuse to uncheck its checked button, and the control must be
        // able to show none lit.
        setAutoExclusive(false);
        // Tab reaches a segment, but a mouse click does not move the focus to it.
        setFocusPolicy(Qt::TabFocus);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override
    {
        // Measured in the lit, semibold font even while unlit, so lighting a segment never changes
        // the size it asks for. Text 40 wide gives 40 + 2 * 12 = 64.
        const double width = QFontMetricsF(segmentFont(true)).horizontalAdvance(text()) + 2 * segmentPadding;
        return QSize(int(std::ceil(width)), segmentHeight);
    }

protected:
    // QAbstractButton would toggle a checkable button here on a click. With nothing done, a click
    // on the lit segment cannot unlight it.
    void nextCheckState() override
    {
        // The control decides what is lit.
    }

    void paintEvent(QPaintEvent*) override
    {
        const ThemePalette palette = ThemePalettes::current();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF plate = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        if (isChecked()) {
            QPainterPath path;
            path.addRoundedRect(plate, segmentRadius, segmentRadius);
            // The same plate half a unit lower in faint black, filled before the card colour so
            // that only its lower edge shows, as a shadow.
            painter.fillPath(path.translated(0, 0.5), QColor(0, 0, 0, 30));
            painter.fillPath(path, palette.card.resolved());
        } else if (isDown()) {
            QPainterPath path;
            path.addRoundedRect(plate, segmentRadius, segmentRadius);
            QColor pressed = palette.line.resolved();
            pressed.setAlphaF(0.5);
            painter.fillPath(path, pressed);
        }
        if (hasFocus())
            paintFocusMark(painter, QRectF(rect()), segmentRadius);
        painter.setFont(segmentFont(isChecked()));
        painter.setPen(isEnabled() ? palette.ink.resolved() : palette.muted.resolved());
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
};

} // namespace

SegmentedControl::SegmentedControl(const QStringList& segments, const QString& accessibleName, QWidget* parent)
    : QWidget(parent)
{
    if (!accessibleName.isEmpty())
        setAccessibleName(accessibleName);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(trackInset, trackInset, trackInset, trackInset);
    layout->setSpacing(2);
    for (const QString& text : segments) {
        auto* segment = new Segment(text, this);
        // Taken before the append, so the first segment gets 0; the lambda keeps its own copy.
        const int index = int(m_segments.size());
        // The new segment is lit before the signal goes out, so a listener that reads
        // currentIndex() already gets the new value.
        connect(segment, &QAbstractButton::clicked, this, [this, index] {
            setCurrentIndex(index);
            emit activated(index);
        });
        layout->addWidget(segment, 1);
        m_segments.append(segment);
    }
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Colours are looked up while painting, so a repaint is enough after a theme change.
    connect(&Theme::shared(), &Theme::changed, this, [this] {
        update();
        for (QAbstractButton* segment : m_segments)
            segment->update();
    });
}

void SegmentedControl::setCurrentIndex(int index)
{
    // Everything out of range becomes -1, which matches no i below, so the loop unchecks every
    // segment. setChecked() does not raise clicked, so no activated follows from here.
    if (index < 0 || index >= count())
        index = -1;
    m_current = index;
    for (int i = 0; i < count(); ++i)
        m_segments[i]->setChecked(i == index);
}

QSize SegmentedControl::sizeHint() const
{
    int widest = 0;
    for (QAbstractButton* segment : m_segments)
        widest = std::max(widest, segment->sizeHint().width());
    const int segments = std::max(1, count());
    // All segments get the widest one's width, and the 2 between them must match the layout's
    // spacing. Three segments, the widest 64, give 64 * 3 + 2 * 2 + 2 * 2 = 200 by 22 + 4 = 26.
    // Counting at least one segment keeps the gap term from going negative in an empty control.
    return QSize(widest * segments + 2 * (segments - 1) + 2 * trackInset, segmentHeight + 2 * trackInset);
}

void SegmentedControl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // This fades the track only; the segments paint themselves and show the disabled state by
    // muted text.
    if (!isEnabled())
        painter.setOpacity(0.45);
    QPainterPath track;
    track.addRoundedRect(QRectF(rect()), trackRadius, trackRadius);
    painter.fillPath(track, SemanticColors::neutralBackground.resolved());
    painter.setPen(QPen(ThemePalettes::current().line.resolved(), 1));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), trackRadius, trackRadius);
}

} // namespace scrivlet
