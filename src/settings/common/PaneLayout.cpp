/*
 * Creates the layout directly on `pane`, which owns it and must not have one already.
 */
#include "settings/common/PaneLayout.h"

#include <QVBoxLayout>

namespace scrivlet {

QVBoxLayout* makePaneLayout(QWidget* pane)
{
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    return layout;
}

} // namespace scrivlet
