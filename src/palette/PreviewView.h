#pragma once

#include "shell/FixSession.h"

#include <QDateTime>
#include <QWidget>

#include <functional>
#include <memory>

class QShortcut;
class QTimer;

namespace scrivlet {

class ActionStore;
class Clock;
class AccentButton;
class PreviewCommands;
class PreviewContent;
class PreviewFollowUp;
class PreviewFooter;
class PreviewHeader;

// The preview panel's content for one fix session: what the model is writing, then the result with
// its changes, nothing to change, or why the run failed; and the ways on from there (replace, copy,
// try again, another action or the user's own words on the same text, stop, close). It reads the
// session as it changes and hands every decision to its commands; a new run comes with a new view.
//
// Keys, wherever the focus is in the panel: Ctrl+R runs again; Ctrl+1 … Ctrl+9 press the first nine
// action chips; Ctrl+K opens or closes the own-words field; while that field is closed, Ctrl+C
// copies a finished result and Return presses Replace, Done or the recovery button. Esc is the
// panel's own cancel; in the focused own-words field it closes the field.
class PreviewView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int panelWidth = 480;

    PreviewView(std::shared_ptr<FixSession> session, PreviewCommands& commands, ActionStore& actions,
        QWidget* parent = nullptr);
    // With the clock the working timer reads.
    PreviewView(std::shared_ptr<FixSession> session, PreviewCommands& commands, ActionStore& actions,
        const Clock& clock, QWidget* parent = nullptr);
    ~PreviewView() override;

    const std::shared_ptr<FixSession>& session() const { return m_session; }

    // The run's title, as in the header.
    QString title() const;
    // The footer's status text as of now (while working, the time since the view was made).
    QString statusText() const;
    // The stored height of the scrolling content.
    double bodyHeight() const;

    bool isWritingCustom() const;
    void setWritingCustom(bool writing);
    QString customText() const;

    PreviewHeader* header() const { return m_header; }
    PreviewContent* content() const { return m_content; }
    PreviewFollowUp* followUp() const { return m_followUp; }
    PreviewFooter* footer() const { return m_footer; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // Shows where the keyboard focus is among the panel's controls (tests look at it).
    class FocusRing* focusRing() const { return m_focusRing; }

private:
    void refresh();
    void updateStatus();
    void updateShortcuts();
    // Puts the controls in the keyboard's order, header to footer: controls made after the panel
    // (the own-words field, chips for a changed set of actions, the phase's buttons) would
    // otherwise be reached last.
    void orderFocusChain();
    // Every call to the commands happens on the next turn of the event loop: a new run replaces
    // this view, which must not happen under one of its own buttons or keys.
    void later(std::function<void()> call);
    void pressProminent();
    QShortcut* addShortcut(const QKeySequence& keys, std::function<void()> action);

    std::shared_ptr<FixSession> m_session;
    PreviewCommands& m_commands;
    const Clock& m_clock;
    const QDateTime m_startedAt;

    PreviewHeader* m_header;
    PreviewContent* m_content;
    PreviewFollowUp* m_followUp;
    PreviewFooter* m_footer;
    QTimer* m_ticker;

    QShortcut* m_copyShortcut = nullptr;
    QList<QShortcut*> m_returnShortcuts;
    QList<QShortcut*> m_chipShortcuts;
    class FocusRing* m_focusRing = nullptr;
    bool m_streamedChanged = false;
};

} // namespace scrivlet
