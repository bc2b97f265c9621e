#pragma once

#include "welcome/GuideStep.h"

#include <functional>

class QPlainTextEdit;

namespace scrivlet {

class AccentButton;
class AppState;
class StepLayout;
class SymbolLabel;

// The guide's last page: a sentence full of mistakes to fix with the real shortcut, right in this
// window. It notices a fix put back into one of the program's own windows after the page was
// shown, and says which model will run the fix, or why none will. Finishing needs no fix.
class PracticeStep : public GuideStep
{
    Q_OBJECT

public:
    PracticeStep(AppState& state, std::function<void()> finish, QWidget* parent = nullptr);

    QAbstractButton* primaryButton() const override;

    bool isDone() const;
    int startCount() const { return m_startCount; }

    StepLayout* stepLayout() const { return m_layout; }
    QPlainTextEdit* editor() const { return m_editor; }
    SymbolLabel* statusLine() const { return m_status; }
    AccentButton* finishButton() const { return m_finish; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();

    AppState& m_state;
    int m_startCount;
    StepLayout* m_layout;
    QPlainTextEdit* m_editor;
    QWidget* m_statusHolder;
    SymbolLabel* m_status = nullptr;
    AccentButton* m_finish;
};

} // namespace scrivlet
