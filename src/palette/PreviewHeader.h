#pragma once

#include <QWidget>

#include <memory>

namespace scrivlet {

class FixSession;
class SymbolButton;

// The preview's top row: the logo, the run's title (cut in the middle when long), the engine's tile
// and pill, the show-changes toggle while a finished run has changes, and the close button.
class PreviewHeader : public QWidget
{
    Q_OBJECT

public:
    explicit PreviewHeader(std::shared_ptr<FixSession> session, QWidget* parent = nullptr);

    QString title() const;
    // None until a finished run has changes.
    SymbolButton* showChangesToggle() const;
    SymbolButton* closeButton() const { return m_close; }

    // Follows the session's phase, diff and showChanges.
    void refresh();

signals:
    void closePressed();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // The pill keeps its whole text, which tells where the text went, while the title can give up
    // room: the title is cut first (in its middle), the pill only once the title is at its smallest.
    void keepThePillWhole();

    std::shared_ptr<FixSession> m_session;
    class ElidedTitle* m_title;
    class Pill* m_pill;
    SymbolButton* m_toggle;
    SymbolButton* m_close;
};

} // namespace scrivlet
