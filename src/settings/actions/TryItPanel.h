#pragma once

#include "model/WritingAction.h"

#include <QWidget>

#include <functional>

class QAbstractButton;
class QLabel;
class QPlainTextEdit;

namespace scrivlet {

class ActionTester;
class AppState;
class DiffText;
class Divider;
class Pill;
class Spinner;

// The "Try it" panel of the action editor: the sample text, the model a test will use, Run or
// Stop, then the reply as it streams, the result (a diff, or plain text for summaries and
// prompts) with its stats line, and any failure. It shows `tester` and redraws on its changes;
// the sample is its own (never saved) and is set by the editor each time it comes on screen.
class TryItPanel : public QWidget
{
    Q_OBJECT

public:
    // `action` reads the action as it now stands in the store.
    TryItPanel(AppState& state, ActionTester& tester, std::function<WritingAction()> action, QWidget* parent = nullptr);

    QString sample() const;
    void setSample(const QString& sample);

    // Shows the tester's fields and the engine the action resolves to now.
    void refresh();

    QPlainTextEdit* sampleField() const { return m_sample; }
    Pill* enginePill() const { return m_pill; }
    QAbstractButton* runButton() const { return m_run; }
    QAbstractButton* stopButton() const { return m_stop; }
    Spinner* spinner() const { return m_spinner; }
    QLabel* streamedLabel() const { return m_streamed; }
    QLabel* plainResultLabel() const { return m_plainResult; }
    DiffText* diffText() const { return m_diffText; }
    QLabel* statsLabel() const { return m_stats; }
    QLabel* errorLabel() const { return m_error; }

private:
    AppState& m_state;
    ActionTester& m_tester;
    std::function<WritingAction()> m_action;

    QPlainTextEdit* m_sample;
    Pill* m_pill;
    Spinner* m_spinner;
    QAbstractButton* m_stop;
    QAbstractButton* m_run;
    Divider* m_divider;
    QLabel* m_streamed;
    QLabel* m_plainResult;
    DiffText* m_diffText;
    QLabel* m_stats;
    QLabel* m_error;
};

} // namespace scrivlet
