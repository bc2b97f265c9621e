#pragma once

#include "engines/LocalModelCatalog.h"

#include <QWidget>

class QHBoxLayout;

namespace scrivlet {

class AppState;

// What the guide's model page offers for one local model, by its state: the download's progress,
// Resume, Try Again (the failure's reason under it), Download, a spinner while it is checked, and once it is
// on the computer "Use" or, for the default model, "Ready". Follows the store while shown.
class ModelControls : public QWidget
{
    Q_OBJECT

public:
    // `prominent`: the Download button is the page's main choice.
    ModelControls(AppState& state, LocalModelInfo model, bool prominent, QWidget* parent = nullptr);

    const LocalModelInfo& model() const { return m_model; }
    // The control shown now.
    QWidget* control() const { return m_control; }

    // The line under the progress bar.
    static QString progressText(qint64 received, qint64 total);

private:
    void refresh();
    void use();

    AppState& m_state;
    LocalModelInfo m_model;
    bool m_prominent;
    QHBoxLayout* m_layout;
    QWidget* m_control = nullptr;
};

} // namespace scrivlet
