/*
 * Keeps the preview's bottom row in step with the session. The status, the stretch and Try again
 * are made once in the constructor, and the buttons of the phase are appended after them.
 * showSession() reduces the session to a ButtonSet, rebuilds those buttons only when that value
 * changes, and then adds, updates or removes the badge. The status text arrives separately through
 * setStatusText(), and presses leave as signals.
 */
#include "palette/PreviewFooter.h"

#include "palette/ColorOpacity.h"
#include "palette/MemoryBadge.h"
#include "palette/PreviewTexts.h"
#include "ui/AccentButton.h"
#include "ui/Fonts.h"
#include "ui/KeyboardReach.h"
#include "ui/PaletteColors.h"
#include "ui/PlainText.h"
#include "ui/ThemePalette.h"
#include "ui/ThemedLabel.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace scrivlet {

namespace {

// The status is at 0, so the badge goes in directly after it and moves the stretch from 1 to 2.
constexpr int badgeIndex = 1;
// The panel card's corner radius less its 1-point margin.
constexpr double bottomCornerRadius = 13;

QFont statusFont()
{
    return systemFont(11.5);
}

// The status asks for the width of its text on one line, and wraps onto a second line rather
// than losing words when the row gives it less.
class StatusLabel final : public ThemedLabel
{
public:
    using ThemedLabel::ThemedLabel;

    // The width is that of the unwrapped text, while the height is the one needed at the label's
    // present width. A text 300 wide in a label squeezed to 180 still asks for at least 301
    // across, but for the height of its wrapped lines. When room returns, it can go back to one
    // line.
    QSize sizeHint() const override
    {
        const QMargins margins = contentsMargins();
        return {
            fontMetrics().horizontalAdvance(text()) + margins.left() + margins.right() + 1, heightForWidth(width())};
    }
};

} // namespace

PreviewFooter::PreviewFooter(QWidget* parent)
    : QWidget(parent)
{
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(12, 4, 12, 9);
    m_row->setSpacing(8);

    m_status = new StatusLabel(QString(), statusFont(), [] { return PaletteColors::muted(); });
    m_status->setObjectName(QStringLiteral("status"));
    // The first to give up width when the row is tight ("Your selection changed, so nothing was
    // replaced" beside Copy and Replace).
    m_status->setMinimumWidth(1);
    m_status->setWordWrap(true);
    m_status->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    m_row->addWidget(m_status);
    // Takes up the spare width, so that the buttons sit at the right edge.
    m_row->addStretch(1);

    m_tryAgain = new AccentButton(QString(), false);
    makeKeyboardReachable(m_tryAgain);
    m_tryAgain->setObjectName(QStringLiteral("tryAgain"));
    m_tryAgain->setLeadingSymbol(QStringLiteral("arrow.clockwise"), 12, 16);
    m_tryAgain->setToolTip(plainToolTip(QStringLiteral("Try again (Ctrl+R)")));
    m_tryAgain->setAccessibleName(QStringLiteral("Try again"));
    connect(m_tryAgain, &QAbstractButton::clicked, this, &PreviewFooter::tryAgainPressed);
    // Not listed in m_phaseButtons, so a rebuild leaves it in place and the phase's buttons always
    // follow it.
    m_row->addWidget(m_tryAgain);
}

void PreviewFooter::showSession(const FixSession& session)
{
    // Everything that rebuildButtons() decides by has to be in this value, or a change in it would
    // leave the old buttons standing.
    const ButtonSet set {
        session.phase().kind(), session.isUnchanged(), session.capture().canWriteBack(), session.phase().recovery()};
    // The stored set is empty at first and so differs from any set, which builds the first
    // buttons. Later calls with an equal set keep the existing buttons, along with their focus.
    if (set != m_buttonSet)
        rebuildButtons(set);

    if (session.memories().isEmpty()) {
        delete m_badge;
        m_badge = nullptr;
        return;
    }
    // Made when first needed and then reused; the call below brings it up to date either way.
    if (!m_badge) {
        m_badge = new MemoryBadge;
        m_badge->setObjectName(QStringLiteral("memoryBadge"));
        m_row->insertWidget(badgeIndex, m_badge);
    }
    m_badge->showMemoriesOf(session);
}

void PreviewFooter::setStatusText(const QString& text)
{
    m_status->setText(text);
}

QString PreviewFooter::statusText() const
{
    return m_status->text();
}

// Buttons appear from left to right in the order of these calls. Each phase asks for at most one
// prominent button, since a second would take over m_prominent.
AccentButton* PreviewFooter::addPhaseButton(const QString& text, bool prominent)
{
    auto* button = new AccentButton(text, prominent);
    makeKeyboardReachable(button);
    m_row->addWidget(button);
    m_phaseButtons.append(button);
    if (prominent)
        m_prominent = button;
    return button;
}

void PreviewFooter::rebuildButtons(const ButtonSet& set)
{
    // m_copy and m_prominent point at buttons in this list, so they are cleared along with it.
    qDeleteAll(m_phaseButtons);
    m_phaseButtons.clear();
    m_copy = nullptr;
    m_prominent = nullptr;
    m_buttonSet = set;

    switch (set.phase) {
    case FixSession::Phase::Kind::Working: {
        AccentButton* stop = addPhaseButton(QStringLiteral("Stop"), false);
        stop->setObjectName(QStringLiteral("stop"));
        connect(stop, &QAbstractButton::clicked, this, &PreviewFooter::stopPressed);
        break;
    }
    case FixSession::Phase::Kind::Done: {
        // Copy is prominent only where nothing can be written back, and is then the only button
        // here. A writable result gets Copy and a prominent Replace, or a prominent Done if the
        // text is unchanged.
        m_copy = addPhaseButton(QStringLiteral("Copy"), !set.writable);
        m_copy->setObjectName(QStringLiteral("copy"));
        m_copy->setLeadingSymbol(QStringLiteral("doc.on.doc"), 12, 14);
        m_copy->setToolTip(plainToolTip(QStringLiteral("Copy the result (Ctrl+C)")));
        connect(m_copy, &QAbstractButton::clicked, this, &PreviewFooter::copyPressed);
        if (!set.writable)
            break;
        if (set.unchanged) {
            AccentButton* done = addPhaseButton(QStringLiteral("Done"), true);
            done->setObjectName(QStringLiteral("done"));
            connect(done, &QAbstractButton::clicked, this, &PreviewFooter::donePressed);
        } else {
            AccentButton* replace = addPhaseButton(QStringLiteral("Replace"), true);
            replace->setObjectName(QStringLiteral("replace"));
            replace->setTrailingSymbol(QStringLiteral("return"));
            replace->setToolTip(plainToolTip(QStringLiteral("Replace your selection (Return)")));
            connect(replace, &QAbstractButton::clicked, this, &PreviewFooter::replacePressed);
        }
        break;
    }
    case FixSession::Phase::Kind::Failed:
        // A failure without a way out offers only Try again.
        if (set.recovery) {
            // Copied so that the click handler holds its own value: the set passed in is gone by
            // the time of a press.
            const FixSession::Recovery recovery = *set.recovery;
            AccentButton* button = addPhaseButton(PreviewTexts::recoveryLabel(recovery), true);
            button->setObjectName(QStringLiteral("recovery"));
            connect(button, &QAbstractButton::clicked, this, [this, recovery] { emit recoveryPressed(recovery); });
        }
        break;
    }
    // Shown now rather than by the layout on a later turn, so the row counts their width at once.
    // In a footer that is not yet visible they simply appear with it.
    for (AccentButton* button : m_phaseButtons)
        button->show();
}

void PreviewFooter::paintEvent(QPaintEvent*)
{
    const QColor footer = withOpacity(ThemePalettes::current().footer.resolved(), 0.7);
    // The row ends the panel: its lower corners follow the card's rounded ones.
    const QRectF area = QRectF(rect());
    // Two radii must fit into the height: a row 20 high gets 10, one 40 high keeps 13.
    const double radius = std::min(bottomCornerRadius, area.height() / 2);
    QPainterPath shape;
    shape.moveTo(area.topLeft());
    shape.lineTo(area.topRight());
    shape.lineTo(area.right(), area.bottom() - radius);
    // Angles count anticlockwise from the right, so 0 with a sweep of -90 turns from the right
    // edge down to the bottom one. The second arc goes from 270, the bottom, to 180, the left.
    // Each starts where the line before it ended, which keeps the outline free of extra joining
    // lines.
    shape.arcTo(QRectF(area.right() - 2 * radius, area.bottom() - 2 * radius, 2 * radius, 2 * radius), 0, -90);
    shape.lineTo(area.left() + radius, area.bottom());
    shape.arcTo(QRectF(area.left(), area.bottom() - 2 * radius, 2 * radius, 2 * radius), 270, -90);
    shape.closeSubpath();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(shape, footer);
}

} // namespace scrivlet
