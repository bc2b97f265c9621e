#pragma once

#include "ui/Card.h"

namespace scrivlet {

class ProviderDetailState;

// Where the text goes: the route from this computer to the provider's host, the note that it never
// passes through our servers, and for a local server that nothing leaves the user's network.
class ProviderRouteCard : public Card
{
    Q_OBJECT

public:
    explicit ProviderRouteCard(ProviderDetailState& state, QWidget* parent = nullptr);

    // Follows the host as the address changes.
    void refresh();

private:
    ProviderDetailState& m_state;
    QWidget* m_routeHolder = nullptr;
};

} // namespace scrivlet
