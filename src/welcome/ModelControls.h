#pragma once

#include "engines/LocalModelCatalog.h"

#include <QPointer>
#include <QWidget>

class QHBoxLayout;

namespace scrivlet {

class AppState;
class ClampedLabel;

// What the guide's model page offers for one local model, by its state: the download's progress,
// Resume, Try Again, Download, a spinner while it is checked, and once it is on the computer "Use"
// or, for the default model, "Ready". A failure's reason goes in a label the row gives, under the
// model's description, and is Try Again's tooltip too. Follows the store while shown; the keyboard's focus stays with
// the model as its control changes (Download, then the progress, then Try Again or Use), so Return acts on what the
// user was at.
class ModelControls : public QWidget
{
    Q_OBJECT

public:
    // `prominent`: the Download button is the page's main choice. `reason`: where a failure's reason
    // shows (at the width the row fixed for it), hidden otherwise; none shows it only as a tooltip.
    ModelControls(AppState& state, LocalModelInfo model, bool prominent, ClampedLabel* reason = nullptr,
        QWidget* parent = nullptr);

    const LocalModelInfo& model() const { return m_model; }
    // The control shown now.
    QWidget* control() const { return m_control; }

    // The room the controls take: their widest button fits in it, and the download's progress
    // wraps within it.
    static int columnWidth();
    // The line under the progress bar.
    static QString progressText(qint64 received, qint64 total);

signals:
    // What is shown changed (a reason came or went).
    void shownChanged();

private:
    void refresh();
    void use();

    AppState& m_state;
    LocalModelInfo m_model;
    bool m_prominent;
    QHBoxLayout* m_layout;
    QWidget* m_control = nullptr;
    QPointer<ClampedLabel> m_reason;
    // Whether the keyboard gave the focus these controls hold between two buttons.
    bool m_keyboardFocus = false;
};

} // namespace scrivlet
