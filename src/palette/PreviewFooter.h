#pragma once

#include "shell/FixSession.h"

#include <QWidget>

class QHBoxLayout;

namespace scrivlet {

class MemoryBadge;
class AccentButton;
class ThemedLabel;

// The preview's bottom row: the status text, the memory badge when memories went into the request,
// then Try again and the buttons of the phase (Stop while working; Copy and Replace or Done when
// done; the recovery after a failure). It only reports presses; the view decides what they do.
class PreviewFooter : public QWidget
{
    Q_OBJECT

public:
    explicit PreviewFooter(QWidget* parent = nullptr);

    // Takes the session's phase (rebuilding the buttons when it asks for others) and memories.
    void showSession(const FixSession& session);
    void setStatusText(const QString& text);
    QString statusText() const;

    AccentButton* tryAgainButton() const { return m_tryAgain; }
    // Copy in the done phase; none otherwise.
    AccentButton* copyButton() const { return m_copy; }
    // The button Return presses: Replace, Done, Copy where nothing can be written back, or the
    // recovery; none while working.
    AccentButton* prominentButton() const { return m_prominent; }
    // The buttons after Try again, left to right.
    QList<AccentButton*> phaseButtons() const { return m_phaseButtons; }
    // None without memories.
    MemoryBadge* memoryBadge() const { return m_badge; }

signals:
    void tryAgainPressed();
    void copyPressed();
    void replacePressed();
    void donePressed();
    void recoveryPressed(FixSession::Recovery recovery);
    void stopPressed();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // What decides the phase's buttons.
    struct ButtonSet
    {
        FixSession::Phase::Kind phase = FixSession::Phase::Kind::Working;
        bool unchanged = false;
        // Whether the result may be written back (never into a terminal: Copy is all it gets).
        bool writable = true;
        std::optional<FixSession::Recovery> recovery;
        bool operator==(const ButtonSet&) const = default;
    };
    void rebuildButtons(const ButtonSet& set);
    AccentButton* addPhaseButton(const QString& text, bool prominent);

    QHBoxLayout* m_row;
    ThemedLabel* m_status;
    MemoryBadge* m_badge = nullptr;
    AccentButton* m_tryAgain;
    AccentButton* m_copy = nullptr;
    AccentButton* m_prominent = nullptr;
    QList<AccentButton*> m_phaseButtons;
    std::optional<ButtonSet> m_buttonSet;
};

} // namespace scrivlet
