#pragma once

namespace scrivlet {

class AppState;
class FixCoordinator;
class HotKeyCenter;

// Joins the stores to the fix coordinator at launch: the global shortcuts follow the writing
// actions, the pause, the shortcut recorders and the palette-shortcut setting; the local model's
// keep-alive and the history's retention follow their settings. Nothing of it is ever undone.
void wireFixPipeline(AppState& state, FixCoordinator& coordinator, HotKeyCenter& hotKeys);

} // namespace scrivlet
