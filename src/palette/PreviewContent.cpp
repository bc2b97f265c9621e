/*
 * Builds and swaps the single view in the middle of the preview. shapeNow() condenses the session
 * into a comparable Shape, refresh() rebuilds only when that differs from the one last built, and
 * rebuild() is where views are created and deleted. Streamed text leaves the Shape equal, so it
 * takes a second path: followStreamed() starts a timer, showStreamed() runs when it fires, and
 * updateWorkingView() hands the new part of the text to the cleaner and the label. Both paths then
 * let the scroll area, if there is one, measure its content again.
 */
#include "palette/PreviewContent.h"

#include "palette/MeasuredScroll.h"
#include "palette/PreviewBodyHeight.h"
#include "palette/PreviewTexts.h"
#include "palette/StreamingText.h"
#include "shell/FixSession.h"
#include "ui/DiffText.h"
#include "ui/Fonts.h"
#include "ui/PaletteColors.h"
#include "ui/SemanticColors.h"
#include "ui/Spinner.h"
#include "ui/SymbolImage.h"
#include "ui/ThemePalette.h"
#include "ui/ThemedLabel.h"

#include <QHBoxLayout>
#include <QPainter>

#include <QVBoxLayout>
#include <cmath>

namespace scrivlet {

namespace {

// A system symbol at a fixed size in a fixed colour.
class SymbolView : public QWidget
{
public:
    SymbolView(const QString& symbol, double side, ThemeColor color)
        : m_symbol(symbol)
        , m_color(color)
    {
        // A fractional side is rounded up so the symbol is never given less room than asked: 12.5
        // becomes 13.
        setFixedSize(int(std::ceil(side)), int(std::ceil(side)));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        SymbolImage::paint(painter, QRectF(rect()), m_symbol, m_color.resolved());
    }

private:
    QString m_symbol;
    ThemeColor m_color;
};

// A function rather than a colour, so the palette is read when the source is called and not when
// the label is built.
ThemedLabel::ColorSource ink()
{
    return [] { return PaletteColors::ink(); };
}

ThemedLabel::ColorSource muted()
{
    return [] { return PaletteColors::muted(); };
}

// Wrapping plain text that can be selected and copied.
ThemedLabel* selectableText(const QString& text, double points)
{
    auto* label = new ThemedLabel(text, systemFont(points), ink());
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setFocusPolicy(Qt::NoFocus);
    return label;
}

QWidget* unchangedView()
{
    auto* view = new QWidget;
    auto* row = new QHBoxLayout(view);
    row->setContentsMargins(14, 14, 14, 14);
    row->setSpacing(10);
    row->addWidget(new SymbolView(QStringLiteral("checkmark.seal.fill"), 20, SemanticColors::success));
    auto* lines = new QVBoxLayout;
    lines->setSpacing(2);
    lines->addWidget(new ThemedLabel(QStringLiteral("Looks good already!"), systemFont(13, QFont::DemiBold), ink()));
    lines->addWidget(new ThemedLabel(QStringLiteral("Nothing needed changing."), systemFont(12), muted()));
    row->addLayout(lines);
    row->addStretch(1);
    return view;
}

QWidget* failedView(const QString& message)
{
    auto* view = new QWidget;
    auto* row = new QHBoxLayout(view);
    row->setContentsMargins(14, 14, 14, 14);
    row->setSpacing(10);
    row->setAlignment(Qt::AlignTop);
    auto* symbol = new SymbolView(QStringLiteral("exclamationmark.triangle.fill"), 18, SemanticColors::warning);
    // Aligned to the top so that the symbol stays beside the first line when a long message wraps.
    row->addWidget(symbol, 0, Qt::AlignTop);
    auto* text = selectableText(message, 12.5);
    text->setObjectName(QStringLiteral("failureMessage"));
    row->addWidget(text, 1, Qt::AlignTop);
    return view;
}

} // namespace

PreviewContent::PreviewContent(std::shared_ptr<FixSession> session, int width, QWidget* parent)
    : QWidget(parent)
    , m_session(std::move(session))
    , m_width(width)
    , m_lastBodyHeight(PreviewBodyHeight::initial)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_frame.setSingleShot(true);
    m_frame.setInterval(frameInterval);
    connect(&m_frame, &QTimer::timeout, this, &PreviewContent::showStreamed);
    // Comes last because rebuild() needs the layout and the starting height. m_shape is still
    // empty and so differs from every Shape, which makes this first call build a view.
    refresh();
}

double PreviewContent::bodyHeight() const
{
    // Without a scroll area this is the height saved when the last one was removed, and the next
    // one starts from it.
    return m_scroll ? m_scroll->bodyHeight() : m_lastBodyHeight;
}

// Fills only the fields that the chosen kind shows and leaves the rest at their defaults, since
// any difference causes a rebuild. With a plain result, for example, switching the display of
// changes leaves the Shape equal and the view stays.
PreviewContent::Shape PreviewContent::shapeNow() const
{
    const FixSession& session = *m_session;
    Shape shape;
    switch (session.phase().kind()) {
    case FixSession::Phase::Kind::Working:
        shape.kind = Kind::Working;
        return shape;
    case FixSession::Phase::Kind::Failed:
        shape.kind = Kind::Failed;
        shape.text = session.phase().message();
        return shape;
    case FixSession::Phase::Kind::Done:
        break;
    }
    if (!PreviewTexts::hasChanges(session)) {
        shape.kind = Kind::Unchanged;
        return shape;
    }
    shape.kind = Kind::Result;
    shape.plainResult = PreviewTexts::showsPlainResult(session);
    if (shape.plainResult) {
        shape.text = session.result().trimmed();
    } else {
        // Part of the Shape because DiffText takes it at construction: switching it has to build a
        // new view.
        shape.showDeletions = session.showChanges();
        shape.diff = session.diff();
    }
    return shape;
}

void PreviewContent::refresh()
{
    // A frame still waiting is dropped, because this call already shows the text as it is now.
    m_frame.stop();
    const Shape shape = shapeNow();
    if (shape != m_shape)
        rebuild(shape);
    else if (shape.kind == Kind::Working)
        updateWorkingView();
    if (m_scroll)
        m_scroll->remeasure();
}

void PreviewContent::followStreamed()
{
    // A running timer is left alone. Restarting it would push the update back with each piece, and
    // a steady stream with gaps under 16 ms would not be shown until it paused. Pieces at 0, 5 and
    // 10 ms thus share one update at about 16 ms.
    if (!m_frame.isActive())
        m_frame.start();
}

void PreviewContent::showStreamed()
{
    // followStreamed() does not look at the kind, so the timer can fire while a finished view is
    // up.
    if (m_kind != Kind::Working)
        return;
    updateWorkingView();
    if (m_scroll)
        m_scroll->remeasure();
    updateGeometry();
}

void PreviewContent::rebuild(const Shape& shape)
{
    // Read before the delete, so the next scroll area opens at the height the old one had and the
    // panel does not jump between reply and result.
    if (m_scroll)
        m_lastBodyHeight = m_scroll->bodyHeight();
    // m_scroll, when set, is the same object as m_holder, and the waiting row and streaming label
    // belong to the old view. All are cleared together so that bodyHeight() and
    // updateWorkingView() cannot reach deleted widgets.
    delete m_holder;
    m_holder = nullptr;
    m_scroll = nullptr;
    m_waiting = nullptr;
    m_streaming = nullptr;
    m_shape = shape;
    m_kind = shape.kind;

    switch (shape.kind) {
    case Kind::Working: {
        auto* working = new QWidget;
        // It grows downwards with the reply: only what is new is painted.
        working->setAttribute(Qt::WA_StaticContents);
        auto* stack = new QVBoxLayout(working);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(0);
        m_waiting = new QWidget;
        auto* row = new QHBoxLayout(m_waiting);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        row->addWidget(new Spinner(14));
        row->addWidget(new ThemedLabel(PreviewTexts::waitingText(m_session->engine()), systemFont(13), muted()));
        row->addStretch(1);
        m_streaming = new StreamingText;
        // The new label is empty, so the cleaner starts over and the whole text streamed so far is
        // read again.
        m_cleanup.clear();
        m_cleanedLength = 0;
        stack->addWidget(m_waiting);
        stack->addWidget(m_streaming);
        m_view = working;
        updateWorkingView();
        break;
    }
    case Kind::Result:
        if (shape.plainResult) {
            auto* text = selectableText(shape.text, 13.5);
            text->setObjectName(QStringLiteral("plainResult"));
            m_view = text;
        } else {
            // The dereference relies on shapeNow() filling the diff for each result that is not
            // plain.
            auto* diff = new DiffText(*shape.diff, shape.showDeletions, 13.5);
            // Selectable with the mouse; the keyboard stays with the panel's keys.
            diff->setFocusPolicy(Qt::NoFocus);
            m_view = diff;
        }
        break;
    case Kind::Unchanged:
        m_view = unchangedView();
        break;
    case Kind::Failed:
        m_view = failedView(shape.text);
        break;
    }

    // Only the views whose length depends on the text get a scroll area; the two short notes are
    // their own holder.
    if (shape.kind == Kind::Working || shape.kind == Kind::Result) {
        m_scroll = new MeasuredScroll(m_view, m_width, m_lastBodyHeight);
        m_holder = m_scroll;
    } else {
        m_holder = m_view;
    }
    layout()->addWidget(m_holder);
    // Shown with the layout on this turn: a layout would otherwise show it only on a later one,
    // and a panel laid out in between would first shrink without it, then grow back.
    if (isVisible())
        m_holder->show();
}

void PreviewContent::updateWorkingView()
{
    if (!m_streaming)
        return;
    // Only what was added since is read; a text replaced rather than added to is read anew.
    const QString& streamed = m_session->streamed();
    // The count catches a replacement that is as long as the old text or longer, which the length
    // alone would miss. The length check also keeps the slice below in range: with 120 characters
    // read and 80 now present, reading restarts at 0.
    if (m_session->streamedReplacements() != m_cleanedReplacements || streamed.size() < m_cleanedLength) {
        m_cleanup.clear();
        m_cleanedLength = 0;
        m_cleanedReplacements = m_session->streamedReplacements();
    }
    // With 100 characters read and 130 present, only the last 30 are appended. If nothing was
    // added, the slice is empty.
    m_cleanup.append(QStringView(streamed).sliced(m_cleanedLength));
    m_cleanedLength = streamed.size();
    m_waiting->setVisible(streamed.isEmpty());
    m_streaming->setVisible(!streamed.isEmpty());
    // A reply that so far holds only what cleaning removes shows the caret alone.
    if (!streamed.isEmpty())
        m_streaming->setText(m_cleanup.cleaned());
}

} // namespace scrivlet
