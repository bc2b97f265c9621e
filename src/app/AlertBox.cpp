#include "app/AlertBox.h"

#include "ui/AccentButton.h"
#include "ui/ThemeFollowers.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>

namespace scrivlet {

namespace {

// A message box with the program's own buttons. Qt's default-button handling knows only its own
// push buttons, so Return is answered here: the button the keyboard moved to presses itself, and
// otherwise Return presses the first. The first has the focus when the box opens, ringed.
class ThemedMessageBox final : public QMessageBox
{
public:
    void setFirstButton(QAbstractButton* button) { m_first = button; }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        const bool press = (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        if (!press) {
            QMessageBox::keyPressEvent(event);
            return;
        }
        if (m_first && m_first->isEnabled() && !event->isAutoRepeat())
            m_first->click();
    }

    void showEvent(QShowEvent* event) override
    {
        QMessageBox::showEvent(event);
        if (m_first)
            m_first->setFocus(Qt::TabFocusReason);
    }

private:
    QPointer<QAbstractButton> m_first;
};

} // namespace

AlertBox makeAlertBox(const ShellAlert& alert)
{
    auto* box = new ThemedMessageBox();
    box->setWindowTitle(QStringLiteral("Scrivlet"));
    keepThemed(*box);
    box->setTextFormat(Qt::PlainText);
    box->setText(alert.title);
    box->setInformativeText(alert.text);
    // Texts may carry a server's words: neither label may take them for rich text. The title reads
    // as a heading, and the text gets room for a sentence per line.
    if (auto* title = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
        QFont font = title->font();
        font.setBold(true);
        font.setPointSizeF(font.pointSizeF() * AlertBox::headingScale);
        title->setFont(font);
    }
    if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
        label->setTextFormat(Qt::PlainText);
        label->setMinimumWidth(340);
    }
    const QIcon icon = QApplication::windowIcon();
    if (!icon.isNull())
        box->setIconPixmap(icon.pixmap(64, 64));

    // The buttons the confirmations have: the first, the answer Return gives, filled in the accent.
    const QStringList buttons = alert.buttons.isEmpty() ? QStringList {QStringLiteral("OK")} : alert.buttons;
    QList<QAbstractButton*> made;
    for (qsizetype i = 0; i < buttons.size(); ++i) {
        auto* button = new AccentButton(buttons[i], i == 0);
        button->setAccessibleName(buttons[i]);
        box->addButton(button, i == 0 ? QMessageBox::AcceptRole : QMessageBox::RejectRole);
        made.append(button);
    }
    box->setFirstButton(made.first());
    box->setEscapeButton(made.size() == 1 ? made.first() : nullptr);
    return {box, made};
}

} // namespace scrivlet
