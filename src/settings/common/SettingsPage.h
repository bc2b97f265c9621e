#pragma once

#include "shell/SettingsPane.h"

#include <QString>
#include <QStringList>

class QWidget;

namespace scrivlet {

struct SettingsContext;

// One pane as the settings window lists it: its row in the sidebar, what the search finds it by,
// and its view. Each pane family gives its page next to its view; the window lists them all
// (settings/window/SettingsPages.h).
class SettingsPage
{
public:
    virtual ~SettingsPage() = default;

    // Which pane this is: its id in links and in the stored selection.
    virtual SettingsPane pane() const = 0;
    virtual QString title() const = 0;
    // The symbol of its sidebar tile (a symbol name, see ui/SymbolImage) and the tile's RRGGBB.
    virtual QString symbol() const = 0;
    virtual QString colorHex() const = 0;
    // The lower-case words the settings search finds the pane by, besides its title.
    virtual QStringList keywords() const = 0;
    // A new view of the pane, which the caller owns; made each time the window shows the pane, so
    // its view state starts afresh.
    virtual QWidget* makeWidget(SettingsContext& context) const = 0;
};

} // namespace scrivlet
