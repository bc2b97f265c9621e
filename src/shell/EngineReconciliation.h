#pragma once

namespace scrivlet {

class AppState;

// Repairs the engine choices after the local model list changed: a default local model that is
// no longer downloaded gives way to the first available engine (or none, and nothing is loaded);
// actions whose own local model is not downloaded (downloading, verifying, paused and failed
// included) lose it, saved once with notice; then, with no default left and a downloaded model,
// that model becomes the default and is loaded when the user asked for loading at launch.
void reconcileEngines(AppState& state);

} // namespace scrivlet
