#pragma once

#include <QList>

class QWidget;

namespace scrivlet {

// Brings a new selection of a list pane into view in the scroll area that holds the pane (the
// settings window's detail): first its row in the list, then the top of the detail shown for it,
// so the detail starts at its top when both cannot show. Done on a later turn, once the replaced
// detail has been laid out; a widget gone by then is skipped. Nothing happens outside a scroll area.
void revealSelection(QWidget* detailTop, QWidget* row);

} // namespace scrivlet
