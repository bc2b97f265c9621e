#pragma once

#include <QWidget>

namespace scrivlet {

class AppState;

// The Privacy pane's picture of a fix: the selection in the app of the last fix, the engine that
// rewrites it, the fixed text back in that app, and the promise under them. Follows the stores.
class PrivacyFlow : public QWidget
{
    Q_OBJECT

public:
    explicit PrivacyFlow(AppState& state, QWidget* parent = nullptr);

    // The three steps as screen readers read them ("Your selection, in Mail").
    QStringList nodeTexts() const;

private:
    void refresh();

    class Node;
    AppState& m_state;
    Node* m_selection;
    Node* m_engine;
    Node* m_result;
};

} // namespace scrivlet
