#pragma once

#include <QStringList>

namespace scrivlet {

class ActionStore;
class FixCoordinator;
class WindowManager;

// Acts on "scrivlet:" links in order (links with another scheme are skipped): the history, the
// welcome guide, the support form, a fix of the current selection with the "fix" action (none
// when the user deleted it), else the settings on the pane the link names. A fix a link starts
// always waits in the preview: any web page or program can open such a link.
void openLinks(
    const QStringList& links, WindowManager& windows, const ActionStore& actions, FixCoordinator& coordinator);

} // namespace scrivlet
