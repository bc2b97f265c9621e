/*
 * Builds one provider's settings column and keeps it in step with the stores. The constructor
 * makes the state object first, then the header and the cards that share it, and last connects the
 * store, preference and state signals to one refresh. That refresh redraws the header from the
 * state and passes the call on to each card, so a card's edit comes back to the screen through a
 * signal. Showing the widget lets the state decide whether to list models, and a removal is
 * confirmed here but carried out by the callback given to the constructor.
 */
#include "settings/providers/ProviderDetail.h"

#include "engines/ProviderStore.h"
#include "model/Preferences.h"
#include "settings/common/SettingsContext.h"
#include "settings/providers/ProviderDetailWidgets.h"
#include "settings/providers/ProviderKeyCard.h"
#include "settings/providers/ProviderModelCard.h"
#include "settings/providers/ProviderRouteCard.h"
#include "settings/providers/ProviderUseSection.h"
#include "shell/AppState.h"
#include "ui/AccentButton.h"
#include "ui/Card.h"
#include "ui/CardRow.h"
#include "ui/ConfirmationDialog.h"
#include "ui/Fonts.h"
#include "ui/PaletteColors.h"
#include "ui/Pill.h"
#include "ui/SemanticColors.h"
#include "ui/ThemedLabel.h"
#include "ui/Tiles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace scrivlet {

using namespace ProviderDetailWidgets;
using namespace PaletteColors;

ProvidersServices ProvidersServices::of(SettingsContext& context)
{
    AppState& state = context.state;
    // The lambda refers to the AppState itself, not to the local name, so it stays valid after
    // this returns for as long as the AppState lives. The engines are worked out anew on each
    // call.
    return ProvidersServices {ProviderStores::of(state), context.navigation, context.confirmations,
        context.desktopOpener(), [&state] { return state.availableEngines(); }};
}

ProviderDetail::ProviderDetail(
    ProvidersServices services, const QString& providerID, std::function<void()> onRemove, QWidget* parent)
    : QWidget(parent)
    , m_services(services)
    , m_state(new ProviderDetailState(services.stores, providerID, this))
    , m_onRemove(std::move(onRemove))
{
    // The cards receive *m_state by reference. It is made in the initializer list, before any of
    // them, and as a child of this widget it is destroyed with it.
    auto* column = bareLayout<QVBoxLayout>(this, 12);
    m_header = makeHeader();
    column->addWidget(m_header);
    m_keyCard = new ProviderKeyCard(*m_state, services.opener, this);
    column->addWidget(m_keyCard);
    m_modelCard = new ProviderModelCard(*m_state, services.opener, this);
    column->addWidget(m_modelCard);
    m_useSection = new ProviderUseSection(*m_state, this);
    column->addWidget(m_useSection);
    m_routeCard = new ProviderRouteCard(*m_state, this);
    column->addWidget(m_routeCard);
    if (m_state->isCustom())
        column->addWidget(makeRemoveRow());
    column->addStretch(1);

    ProviderStore& providers = services.stores.providers;
    // The list works because the four signals share one pointer type. Each leads to the same full
    // refresh, so it does not matter which of them fired.
    for (auto signal : {&ProviderStore::configsChanged, &ProviderStore::savedKeysChanged,
             &ProviderStore::reachableServersChanged, &ProviderStore::customIDsChanged})
        connect(&providers, signal, this, &ProviderDetail::refresh);
    connect(&services.stores.prefs, &Preferences::changed, this, &ProviderDetail::refresh);
    connect(m_state, &ProviderDetailState::changed, this, &ProviderDetail::refresh);
    // The first fill must come after the cards exist, because refresh calls them without null
    // checks.
    refresh();
}

ProviderDetail::~ProviderDetail() = default;

QString ProviderDetail::providerID() const
{
    return m_state->providerID();
}

QWidget* ProviderDetail::makeHeader()
{
    // An unknown ID gives an empty definition, so the header can still be built.
    const ProviderDefinition definition = m_state->definition().value_or(ProviderDefinition {});
    auto* card = new Card(0);
    auto* row = new CardRow(false);
    row->add(new ProviderTile(definition.logo, definition.letter, definition.colorHex, 32, row));
    auto* text = new QWidget(row);
    auto* lines = bareLayout<QVBoxLayout>(text, 2);
    // Just one of m_nameField and m_name is set here. The other stays null, which is how refresh
    // knows which to fill.
    if (m_state->isCustom()) {
        m_nameField = cardField(QStringLiteral("Name"), systemFont(15, QFont::DemiBold), text);
        m_nameField->setPlaceholderText(QStringLiteral("Name"));
        // textEdited fires for typing but not for text set by code, so filling the field in
        // refresh does not write the name back to the store.
        connect(m_nameField, &QLineEdit::textEdited, m_state, &ProviderDetailState::setCustomName);
        lines->addWidget(m_nameField);
    } else {
        m_name = new ThemedLabel(definition.name, systemFont(15, QFont::DemiBold), ink, text);
        lines->addWidget(m_name);
    }
    auto* blurb = new ThemedLabel(definition.blurb, systemFont(11.5), muted, text);
    blurb->setWordWrap(true);
    lines->addWidget(blurb);
    row->add(text, 1);
    m_badgeHolder = new QWidget(row);
    auto* badge = new QHBoxLayout(m_badgeHolder);
    badge->setContentsMargins(0, 0, 0, 0);
    row->add(m_badgeHolder);
    card->addRow(row);
    return card;
}

Pill* ProviderDetail::badge() const
{
    // Null when the current state has no pill, since findChild then finds nothing.
    return m_badgeHolder->findChild<Pill*>();
}

QWidget* ProviderDetail::makeRemoveRow()
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch(1);
    auto* remove = button(QStringLiteral("Remove This API…"), false, row);
    remove->setLabelColor(SemanticColors::danger);
    connect(remove, &QAbstractButton::clicked, this, &ProviderDetail::confirmRemoval);
    m_removeAPI = remove;
    layout->addWidget(remove);
    return row;
}

void ProviderDetail::confirmRemoval()
{
    const std::optional<ProviderDefinition> definition = m_state->definition();
    if (!definition)
        return;
    const ConfirmationRequest request {
        .title = QStringLiteral("Remove ") + definition->name + QStringLiteral("?"),
        .detail = QStringLiteral("Its address, model, and key are removed from this computer."),
        .destructiveLabel = QStringLiteral("Remove"),
    };
    m_services.confirmations.ask(this, request, [this] {
        // This class changes no store itself. Without a callback, confirming does nothing.
        if (m_onRemove)
            m_onRemove();
    });
}

void ProviderDetail::refresh()
{
    const std::optional<ProviderDefinition> known = m_state->definition();
    if (!known)
        return; // removed meanwhile: the pane replaces this detail
    const ProviderDefinition& definition = *known;

    // Header
    if (m_nameField)
        showText(m_nameField, m_state->customName());
    if (m_name)
        m_name->setText(definition.name);
    // Deleted at once rather than later, so badge() cannot return a stale pill and the layout
    // holds one at most. findChildren returns its own list, so deleting inside the loop is fine.
    for (Pill* old : m_badgeHolder->findChildren<Pill*>())
        delete old;
    if (const std::optional<ProviderBadge> badge = m_state->badge()) {
        auto* pill = new Pill(badge->text, badge->style, badge->dot, std::nullopt, m_badgeHolder);
        pill->setAccessibleName(badge->text);
        m_badgeHolder->layout()->addWidget(pill);
    }

    m_keyCard->refresh();
    m_modelCard->refresh();
    m_useSection->refresh();
    m_routeCard->refresh();
}

void ProviderDetail::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_state->appear();
}

} // namespace scrivlet
