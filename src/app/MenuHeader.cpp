/*
 * Builds the menu's top row once and from then on only changes its contents. The constructor lays
 * out labels, dot and chips and connects the sources of change to one refresh, which reads the
 * state anew, lets statusLine choose text and dot, and writes the results into the existing
 * widgets. No value carried by a signal is used, so the order in which signals arrive does not
 * matter. Colours are resolved at each refresh or paint, so a theme change needs no new widgets.
 */
#include "app/MenuHeader.h"

#include "app/StatusLine.h"
#include "engines/LocalModelStore.h"
#include "memory/StatsStore.h"
#include "model/Preferences.h"
#include "platform/Clock.h"
#include "shell/AppState.h"
#include "shell/PermissionMonitor.h"
#include "ui/ClampedLabel.h"
#include "ui/Fonts.h"
#include "ui/Logo.h"
#include "ui/SemanticColors.h"
#include "ui/Theme.h"
#include "ui/ThemePalette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace scrivlet {

namespace {

// Resolves the colour on each call, so the result fits the theme in force at that moment and
// should not be kept across a theme change.
QColor dotColor(StatusLine::Dot dot)
{
    const ThemePalette palette = ThemePalettes::current();
    switch (dot) {
    case StatusLine::Dot::Warning:
        return SemanticColors::warning.resolved();
    case StatusLine::Dot::Muted:
        return palette.muted.resolved();
    case StatusLine::Dot::Accent:
        return palette.accent.resolved();
    case StatusLine::Dot::Success:
        return SemanticColors::success.resolved();
    }
    // Reached only by a value outside the enumeration. The switch has no default, so a compiler
    // can warn when a new Dot has no case.
    return {};
}

// The 7-point dot before the status text.
class StatusDot : public QWidget
{
public:
    explicit StatusDot(QWidget* parent)
        : QWidget(parent)
    {
        setFixedSize(7, 7);
    }
    // Whoever sets this must also call update(), because writing a plain field does not cause a
    // repaint.
    QColor color;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(QRectF(rect()));
    }
};

// A counter chip: the count and its label on the palette's tint at 55 %.
class Chip : public QWidget
{
public:
    explicit Chip(QWidget* parent)
        : QWidget(parent)
    { }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The palette is read at paint time, so update() is enough to recolour a chip.
        QColor fill = ThemePalettes::current().tintBackground.resolved();
        fill.setAlphaF(0.55);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()), 8, 8);
    }
};

QLabel* label(const QFont& font, QWidget* parent)
{
    auto* made = new QLabel(parent);
    // Plain text keeps QLabel from guessing at markup in what it is given.
    made->setTextFormat(Qt::PlainText);
    made->setFont(font);
    return made;
}

} // namespace

MenuHeader::MenuHeader(AppState& state, const Clock& clock, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
    , m_clock(clock)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 8, 14, 6);
    column->setSpacing(10);

    auto* top = new QHBoxLayout();
    top->setSpacing(10);
    top->addWidget(new Logo(32, this));
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    QLabel* name = label(systemFont(13.5, QFont::Bold), this);
    name->setText(QStringLiteral("Scrivlet"));
    texts->addWidget(name);
    auto* statusRow = new QHBoxLayout();
    statusRow->setSpacing(5);
    m_dot = new StatusDot(this);
    statusRow->addWidget(m_dot);
    // A status longer than the header is cut with "…", never mid-letter.
    m_status = new ClampedLabel(
        QString(), 1, systemFont(11.5), [] { return ThemePalettes::current().muted.resolved(); }, this);
    m_status->setTextInteractionFlags(Qt::NoTextInteraction);
    m_status->setMinimumWidth(0);
    statusRow->addWidget(m_status, 1);
    texts->addLayout(statusRow);
    top->addLayout(texts, 1);
    column->addLayout(top);

    auto* chips = new QHBoxLayout();
    chips->setSpacing(8);
    // Makes one chip and hands its two labels back through the reference parameters, so the
    // members are set before refresh writes to them. The equal stretch lets both chips share the
    // row's width.
    const auto chip = [this, chips](QLabel*& count, QLabel*& caption) {
        auto* made = new Chip(this);
        auto* row = new QHBoxLayout(made);
        row->setContentsMargins(10, 6, 10, 6);
        row->setSpacing(4);
        // The system fonts' digits are of one width already (Qt 6.4 cannot ask for it).
        count = label(systemFont(13, QFont::Bold), made);
        caption = label(systemFont(11.5), made);
        row->addWidget(count);
        row->addWidget(caption);
        row->addStretch();
        chips->addWidget(made, 1);
        return made;
    };
    m_fixesChip = chip(m_fixes, m_fixesLabel);
    m_typosChip = chip(m_typos, m_typosLabel);
    column->addLayout(chips);
    // Pins the width to the 290 that sizeHint also reports, so a long status cannot widen the
    // header.
    setFixedWidth(menuWidth);

    // Live while the menu is open.
    connect(&state.permissions(), &PermissionMonitor::trustedChanged, this, &MenuHeader::refresh);
    connect(&state, &AppState::pausedUntilChanged, this, &MenuHeader::refresh);
    connect(&state, &AppState::workingChanged, this, &MenuHeader::refresh);
    // A download finished, a key saved, a server found: the default may have become usable.
    connect(&state, &AppState::enginesChanged, this, &MenuHeader::refresh);
    connect(&state.models(), &LocalModelStore::statesChanged, this, &MenuHeader::refresh);
    connect(&state.prefs(), &Preferences::changed, this, &MenuHeader::refresh);
    connect(&state.stats(), &StatsStore::fixesTodayChanged, this, &MenuHeader::refresh);
    connect(&state.stats(), &StatsStore::typosTodayChanged, this, &MenuHeader::refresh);
    connect(&Theme::shared(), &Theme::changed, this, &MenuHeader::refresh);
    // Fills the labels for the first time. It must come last, since refresh writes to every widget
    // made above.
    refresh();
}

// Reads back the whole text that refresh set, not the shortened form that may be on screen.
QString MenuHeader::statusText() const
{
    return m_status->fullText();
}

// Only the height comes from the layout; the constant width keeps the menu from changing size with
// its texts.
QSize MenuHeader::sizeHint() const
{
    return {menuWidth, QWidget::sizeHint().height()};
}

void MenuHeader::refresh()
{
    // StatusMenu's plain rows use the same statusLine, so both forms of the header say the same.
    const StatusLine line = statusLine(StatusLineInputs::from(m_state, m_clock.now()));
    const ThemePalette palette = ThemePalettes::current();
    const QColor muted = palette.muted.resolved();
    const QColor ink = palette.ink.resolved();
    // The cast holds because the constructor puts a StatusDot into m_dot and nothing replaces it.
    // The member is a plain QWidget because StatusDot is known only in this file.
    static_cast<StatusDot*>(m_dot)->color = dotColor(line.dot);
    m_dot->update();
    m_status->setFullText(line.text);
    // Each count is read once, so the number, its caption and the accessible name agree within one
    // refresh.
    const qint64 fixes = m_state.stats().fixesToday();
    const qint64 typos = m_state.stats().typosToday();
    m_fixes->setText(QString::number(fixes));
    m_fixesLabel->setText(fixesTodayLabel(fixes));
    m_typos->setText(QString::number(typos));
    m_typosLabel->setText(typosCaughtLabel(typos));
    for (QLabel* quiet : {static_cast<QLabel*>(m_status), m_fixesLabel, m_typosLabel}) {
        // Changes one role in a copy of the label's palette, which keeps its other colours.
        QPalette colours = quiet->palette();
        colours.setColor(QPalette::WindowText, muted);
        quiet->setPalette(colours);
    }
    for (QLabel* strong : {m_fixes, m_typos}) {
        QPalette colours = strong->palette();
        colours.setColor(QPalette::WindowText, ink);
        strong->setPalette(colours);
    }
    // One element for screen readers: the state and both counters.
    setAccessibleName(QStringLiteral("Scrivlet, %1, %2 %3, %4 %5")
                          .arg(line.text)
                          .arg(fixes)
                          .arg(fixesTodayLabel(fixes))
                          .arg(typos)
                          .arg(typosCaughtLabel(typos)));
    // New label texts do not recolour the chips' own backgrounds, so these are repainted here
    // after a theme change.
    m_fixesChip->update();
    m_typosChip->update();
}

} // namespace scrivlet
