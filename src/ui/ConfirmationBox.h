#pragma once

#include "ui/ConfirmationDialog.h"

#include <QDialog>

class QLabel;

namespace scrivlet {

class AccentButton;

// How a confirmation looks: the program's icon, the title as a bold heading a quarter larger than
// the text, the detail under it, and two buttons, Cancel and the destructive one filled in the
// danger red. Its colours follow the theme while it is open; the texts wrap (never elide) in a
// box wide enough for a sentence per line, and are plain text. Cancel has the focus, so Return
// and Escape both cancel; Tab moves to the destructive button. `accepted()` means the destructive
// button was pressed.
class ConfirmationBox : public QDialog
{
    Q_OBJECT

public:
    static constexpr double headingScale = 1.25;

    explicit ConfirmationBox(const ConfirmationRequest& request, QWidget* parent = nullptr);

    QLabel* titleLabel() const { return m_title; }
    QLabel* detailLabel() const { return m_detail; }
    AccentButton* destructiveButton() const { return m_destructive; }
    AccentButton* cancelButton() const { return m_cancel; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QLabel* m_title;
    QLabel* m_detail;
    AccentButton* m_destructive;
    AccentButton* m_cancel;
};

} // namespace scrivlet
