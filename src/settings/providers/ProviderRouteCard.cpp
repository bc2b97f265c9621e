/*
 * Shows the route to the provider's host above fixed notes. The constructor lays out an empty
 * holder and decides once whether the local-server line appears; the route itself arrives with the
 * first refresh(), so the owner has to call it.
 */
#include "settings/providers/ProviderRouteCard.h"

#include "settings/providers/ProviderDetailState.h"
#include "ui/Fonts.h"
#include "ui/NeverOurServersNote.h"
#include "ui/PaletteColors.h"
#include "ui/RouteView.h"
#include "ui/ThemedLabel.h"

#include <QVBoxLayout>

namespace scrivlet {

ProviderRouteCard::ProviderRouteCard(ProviderDetailState& state, QWidget* parent)
    : Card(12, parent)
    , m_state(state)
{
    m_routeHolder = new QWidget(this);
    auto* route = new QVBoxLayout(m_routeHolder);
    route->setContentsMargins(0, 0, 0, 0);
    addRow(m_routeHolder);
    addRow(new NeverOurServersNote(this));
    if (m_state.isLocalServer()) {
        addRow(new ThemedLabel(QStringLiteral("Runs on your own hardware. Nothing leaves your network."),
            systemFont(11.5), PaletteColors::muted, this));
    }
    rows()->setSpacing(8);
}

void ProviderRouteCard::refresh()
{
    const QString host = m_state.hostLabel();
    RouteView* route = m_routeHolder->findChild<RouteView*>();
    // An unchanged host keeps its view. Otherwise the old one is deleted, which also takes it out
    // of the layout; on the first call it is null and delete does nothing.
    if (!route || route->destination() != host) {
        delete route;
        m_routeHolder->layout()->addWidget(new RouteView(host, false, false, m_routeHolder));
    }
}

} // namespace scrivlet
