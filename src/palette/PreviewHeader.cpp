#include "palette/PreviewHeader.h"

#include "fix/FixSession.h"
#include "palette/ElidedTitle.h"
#include "palette/PlainToolTip.h"
#include "palette/PreviewTexts.h"
#include "palette/SymbolButton.h"
#include "ui/Fonts.h"
#include "ui/SemanticColors.h"
#include "ui/ThemePalette.h"

#include <QHBoxLayout>
#include <QLabel>

namespace scrivlet {

namespace {

bool showsEngineTile(const EngineDescription& engine)
{
    return engine.kind == EngineDescription::Kind::Cloud || engine.kind == EngineDescription::Kind::SelfHosted;
}

SymbolButton::ColorSource mutedColor()
{
    return [] { return ThemePalettes::current().muted.resolved(); };
}

// Stand-ins until the shared views land.
QWidget* makeLogo(double size)
{
    auto* logo = new QWidget;
    logo->setFixedSize(int(size), int(size));
    return logo;
}

QWidget* makeEngineTile(const EngineDescription&, double size)
{
    auto* tile = new QWidget;
    tile->setFixedSize(int(size), int(size));
    return tile;
}

QWidget* makePill(const EngineDescription& engine)
{
    auto* pill = new QLabel;
    pill->setTextFormat(Qt::PlainText);
    pill->setText(PreviewTexts::engineText(engine));
    pill->setObjectName(QStringLiteral("enginePill"));
    return pill;
}

} // namespace

PreviewHeader::PreviewHeader(std::shared_ptr<FixSession> session, QWidget* parent)
    : QWidget(parent)
    , m_session(std::move(session))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 9, 12, 9);
    row->setSpacing(8);
    row->addWidget(makeLogo(22));
    m_title = new ElidedTitle(PreviewTexts::title(*m_session), systemFont(13, QFont::DemiBold));
    m_title->setObjectName(QStringLiteral("title"));
    row->addWidget(m_title, 1);
    const EngineDescription& engine = m_session->engine();
    if (showsEngineTile(engine)) {
        QWidget* tile = makeEngineTile(engine, 16);
        tile->setObjectName(QStringLiteral("engineTile"));
        row->addWidget(tile);
    }
    row->addWidget(makePill(engine));

    m_toggle = new SymbolButton(QStringLiteral("eye"), 13, QSize(18, 18), mutedColor());
    m_toggle->setObjectName(QStringLiteral("showChanges"));
    connect(
        m_toggle, &QAbstractButton::clicked, this, [this] { m_session->setShowChanges(!m_session->showChanges()); });
    row->addWidget(m_toggle);

    m_close = new SymbolButton(QStringLiteral("xmark"), 10, QSize(18, 18), mutedColor(),
        [] { return SemanticColors::neutralBackground.resolved(); });
    m_close->setObjectName(QStringLiteral("close"));
    setPlainToolTip(m_close, QStringLiteral("Close (Esc)"));
    m_close->setAccessibleName(QStringLiteral("Close"));
    connect(m_close, &QAbstractButton::clicked, this, &PreviewHeader::closePressed);
    row->addWidget(m_close);
    refresh();
}

QString PreviewHeader::title() const
{
    return m_title->text();
}

SymbolButton* PreviewHeader::showChangesToggle() const
{
    return m_toggle->isHidden() ? nullptr : m_toggle;
}

void PreviewHeader::refresh()
{
    const bool done = m_session->phase().kind() == FixSession::Phase::Kind::Done;
    m_toggle->setVisible(done && PreviewTexts::hasChanges(*m_session));
    const bool showChanges = m_session->showChanges();
    m_toggle->setSymbol(showChanges ? QStringLiteral("eye") : QStringLiteral("eye.slash"));
    const QString text = PreviewTexts::showChangesToggleText(showChanges);
    setPlainToolTip(m_toggle, text);
    m_toggle->setAccessibleName(text);
}

} // namespace scrivlet
