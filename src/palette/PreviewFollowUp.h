#pragma once

#include <QKeySequence>
#include <QList>
#include <QWidget>

#include <memory>

class QLayout;
class QVBoxLayout;

namespace scrivlet {

class ActionStore;
class FixSession;
class OwnWordsField;
class PreviewChip;
class PreviewCommands;

// The preview's follow-up section: one chip per enabled writing action (the run's own action
// highlighted; pressing it runs it again, pressing another runs that one on the same text), the
// "Custom…" chip, and the field for a request in the user's own words under them while it is open.
// The chips follow the action store.
class PreviewFollowUp : public QWidget
{
    Q_OBJECT

public:
    // `panelKeys` are handed to the own-words field (see OwnWordsField).
    PreviewFollowUp(std::shared_ptr<FixSession> session, ActionStore& actions, PreviewCommands& commands,
        QList<QKeySequence> panelKeys, QWidget* parent = nullptr);

    QList<PreviewChip*> actionChips() const { return m_chips; }
    PreviewChip* customChip() const { return m_customChip; }

    // Presses the action chip at that position, as a click does; positions without a chip do nothing.
    void pressChip(int index);

    bool isWritingCustom() const { return m_field != nullptr; }
    // Opens the field (taking the keyboard focus) or closes it; the typed text stays either way.
    void setWritingCustom(bool writing);
    void toggleWritingCustom() { setWritingCustom(!isWritingCustom()); }
    // The field's text, kept while it is closed.
    QString customText() const { return m_customText; }
    // None while closed.
    OwnWordsField* ownWordsField() const { return m_field; }

signals:
    void writingCustomChanged(bool writing);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuildChips();
    void updateCustomChip();
    void runCustomRequest(const QString& request);

    std::shared_ptr<FixSession> m_session;
    ActionStore& m_actions;
    PreviewCommands& m_commands;
    QList<QKeySequence> m_panelKeys;
    QVBoxLayout* m_stack;
    QWidget* m_chipRow;
    QLayout* m_chipLayout;
    QList<PreviewChip*> m_chips;
    PreviewChip* m_customChip;
    OwnWordsField* m_field = nullptr;
    QString m_customText;
};

} // namespace scrivlet
