#pragma once

class QVBoxLayout;
class QWidget;

namespace scrivlet {

// The layout of a settings pane's view: its header, section labels and cards stacked 14 apart,
// with no margins of its own (the settings window pads the detail area).
QVBoxLayout* makePaneLayout(QWidget* pane);

} // namespace scrivlet
