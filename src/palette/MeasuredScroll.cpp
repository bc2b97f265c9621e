#include "palette/MeasuredScroll.h"

#include "palette/PreviewBodyHeight.h"

#include <QVBoxLayout>

#include <cmath>

namespace scrivlet {

namespace {

constexpr int horizontalPadding = 14;
constexpr int verticalPadding = 12;

} // namespace

MeasuredScroll::MeasuredScroll(QWidget* content, int contentWidth, double bodyHeight, QWidget* parent)
    : QScrollArea(parent)
    , m_content(content)
    , m_contentWidth(contentWidth)
    , m_bodyHeight(bodyHeight)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setWidgetResizable(true);
    setFocusPolicy(Qt::NoFocus);
    // The panel's card shows through.
    viewport()->setAutoFillBackground(false);
    m_padded = new QWidget;
    auto* padding = new QVBoxLayout(m_padded);
    padding->setContentsMargins(horizontalPadding, verticalPadding, horizontalPadding, verticalPadding);
    padding->setSpacing(0);
    padding->addWidget(content);
    padding->addStretch(1);
    setWidget(m_padded);
    // The scroll area fills its widget with the window colour; the panel's card must show through.
    m_padded->setAutoFillBackground(false);
    // Content that grows downwards repaints only what is new, not what is already in view.
    m_padded->setAttribute(Qt::WA_StaticContents);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFixedHeight(int(std::round(PreviewBodyHeight::clamped(m_bodyHeight))));
}

void MeasuredScroll::remeasure()
{
    // Asked of the content itself: its own layout is up to date at once, while the padding's
    // layout learns of a change only on a later turn of the event loop. At the width it is shown
    // in (narrower once the scroll bar shows), so that its lines are laid out at one width only.
    const int shownWidth = isVisible() && viewport()->width() > 0 ? viewport()->width() : m_contentWidth;
    const int width = shownWidth - 2 * horizontalPadding;
    const int height
        = m_content->hasHeightForWidth() ? m_content->heightForWidth(width) : m_content->sizeHint().height();
    takeMeasuredHeight(height + 2 * verticalPadding);
}

void MeasuredScroll::takeMeasuredHeight(double measured)
{
    m_bodyHeight = PreviewBodyHeight::accepted(m_bodyHeight, measured);
    const int height = int(std::ceil(PreviewBodyHeight::clamped(m_bodyHeight)));
    if (height != this->height() || maximumHeight() != height)
        setFixedHeight(height);
}

} // namespace scrivlet
