#pragma once

#include "model/TextEngine.h"

namespace scrivlet {

// True when a request failed because the server could not be reached or the connection failed:
// refused, host not found, no network, connection lost, timed out, secure connection failed. The
// cloud engines and the model listing report these as EngineError::unreachable. A cancelled request
// is not one, nor is any error the server answered with.
bool isConnectivityError(const TransportError& error);
bool isConnectivityError(const StreamFailure& failure);

} // namespace scrivlet
