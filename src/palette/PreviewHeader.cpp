/*
 * Lays out the preview's top row and shares its width between title and engine pill. The title,
 * the engine tile and the pill's text are taken from the session once, in the constructor;
 * refresh() updates the show-changes toggle. keepThePillWhole() runs after a resize or a refresh
 * and fixes the pill's width by hand, so that the title is the first to be cut short.
 */
#include "palette/PreviewHeader.h"

#include "palette/PreviewTexts.h"
#include "shell/FixSession.h"
#include "ui/ElidedTitle.h"
#include "ui/Fonts.h"
#include "ui/KeyboardReach.h"
#include "ui/Logo.h"
#include "ui/PaletteColors.h"
#include "ui/Pill.h"
#include "ui/PlainText.h"
#include "ui/SemanticColors.h"
#include "ui/SymbolButton.h"
#include "ui/ThemePalette.h"
#include "ui/Tiles.h"

#include <QHBoxLayout>

#include <algorithm>

namespace scrivlet {

namespace {

// Decides both the tile and the pill's colour, so the two cannot disagree.
bool showsEngineTile(const EngineDescription& engine)
{
    return engine.kind == EngineDescription::Kind::Cloud || engine.kind == EngineDescription::Kind::SelfHosted;
}

SymbolButton::ColorSource mutedColor()
{
    return [] { return PaletteColors::muted(); };
}

// Green for engines on this computer, the accent for providers.
PillStyle pillStyle(const EngineDescription& engine)
{
    return showsEngineTile(engine) ? PillStyle::Accent : PillStyle::Green;
}

} // namespace

PreviewHeader::PreviewHeader(std::shared_ptr<FixSession> session, QWidget* parent)
    : QWidget(parent)
    , m_session(std::move(session))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 9, 12, 9);
    row->setSpacing(8);
    row->addWidget(new Logo(22));
    m_title = new ElidedTitle(PreviewTexts::title(*m_session), systemFont(13, QFont::DemiBold));
    m_title->setObjectName(QStringLiteral("title"));
    row->addWidget(m_title, 1);
    const EngineDescription& engine = m_session->engine();
    if (showsEngineTile(engine)) {
        auto* tile = new EngineTile(engine, 16);
        tile->setObjectName(QStringLiteral("engineTile"));
        row->addWidget(tile);
    }
    m_pill = new Pill(PreviewTexts::engineText(engine), pillStyle(engine), true);
    m_pill->setObjectName(QStringLiteral("enginePill"));
    row->addWidget(m_pill);

    m_toggle = new SymbolButton(QStringLiteral("eye"), 13, QSize(18, 18), mutedColor());
    m_toggle->setObjectName(QStringLiteral("showChanges"));
    makeKeyboardReachable(m_toggle);
    // The click changes only the session; the toggle's own symbol and text follow at the next
    // refresh().
    connect(
        m_toggle, &QAbstractButton::clicked, this, [this] { m_session->setShowChanges(!m_session->showChanges()); });
    row->addWidget(m_toggle);

    m_close = new SymbolButton(QStringLiteral("xmark"), 10, QSize(18, 18), mutedColor(),
        [] { return SemanticColors::neutralBackground.resolved(); });
    m_close->setObjectName(QStringLiteral("close"));
    makeKeyboardReachable(m_close);
    m_close->setToolTip(plainToolTip(QStringLiteral("Close (Esc)")));
    m_close->setAccessibleName(QStringLiteral("Close"));
    connect(m_close, &QAbstractButton::clicked, this, &PreviewHeader::closePressed);
    row->addWidget(m_close);
    // Comes last because it uses the title, the pill and the toggle made above.
    refresh();
}

QString PreviewHeader::title() const
{
    return m_title->text();
}

SymbolButton* PreviewHeader::showChangesToggle() const
{
    // Asks whether the toggle itself was hidden, not whether it is on screen, so the answer also
    // holds before the window is shown.
    return m_toggle->isHidden() ? nullptr : m_toggle;
}

void PreviewHeader::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    keepThePillWhole();
}

void PreviewHeader::keepThePillWhole()
{
    const auto* row = static_cast<QHBoxLayout*>(layout());
    const QMargins margins = row->contentsMargins();
    int others = 0;
    int shown = 0;
    for (int index = 0; index < row->count(); ++index) {
        QWidget* widget = row->itemAt(index)->widget();
        // The layout gives hidden widgets neither width nor spacing, so they must not count here
        // either.
        if (!widget || widget->isHidden())
            continue;
        ++shown;
        if (widget != m_title && widget != m_pill)
            others += widget->sizeHint().width();
    }
    // What title and pill have to share. At width 400 with margins of 24, others of 120 and six
    // widgets (five gaps of 8), 216 is left. If the title needs at least 40, the pill may take
    // 176; a pill that wants 150 gets 150, and the title has the other 66.
    const int room = width() - margins.left() - margins.right() - others - row->spacing() * (shown - 1);
    // The pill's own minimum wins when the row is too narrow for both, even if the room left is
    // negative.
    const int pillRoom = std::max(room - m_title->minimumSizeHint().width(), m_pill->minimumSizeHint().width());
    m_pill->setFixedWidth(std::min(pillRoom, m_pill->sizeHint().width()));
}

void PreviewHeader::refresh()
{
    const bool done = m_session->phase().kind() == FixSession::Phase::Kind::Done;
    // While the run is working or has failed there is no result to compare, so the toggle stays
    // hidden.
    m_toggle->setVisible(done && PreviewTexts::hasChanges(*m_session));
    const bool showChanges = m_session->showChanges();
    m_toggle->setSymbol(showChanges ? QStringLiteral("eye") : QStringLiteral("eye.slash"));
    const QString text = PreviewTexts::showChangesToggleText(showChanges);
    m_toggle->setToolTip(plainToolTip(text));
    m_toggle->setAccessibleName(text);
    // Showing or hiding the toggle changes the room for the pill without any resize of the header,
    // so the width is worked out again here.
    if (width() > 0)
        keepThePillWhole();
}

} // namespace scrivlet
