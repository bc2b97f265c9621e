#pragma once

namespace scrivlet {

class AppState;
class FixCoordinator;
class HotKeyCenter;

// Joins the stores to the fix coordinator at launch: the global shortcuts follow the writing
// actions, the pause and the shortcut recorders; a change of the palette shortcut, the keep-loaded
// minutes, the stored taskbar value, the history retention or the appearance makes one pass (on a later
// turn) that re-registers the shortcuts, sets the model's keep-alive and prunes the history; the
// engine choices are repaired whenever the local model list changes. Nothing of it is ever undone.
void wireFixPipeline(AppState& state, FixCoordinator& coordinator, HotKeyCenter& hotKeys);

} // namespace scrivlet
