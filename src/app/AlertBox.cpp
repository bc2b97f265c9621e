#include "app/AlertBox.h"

#include "ui/ThemeFollowers.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace scrivlet {

AlertBox makeAlertBox(const ShellAlert& alert)
{
    auto* box = new QMessageBox();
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

    const QStringList buttons = alert.buttons.isEmpty() ? QStringList {QStringLiteral("OK")} : alert.buttons;
    QList<QAbstractButton*> made;
    for (qsizetype i = 0; i < buttons.size(); ++i) {
        const QMessageBox::ButtonRole role = i == 0 ? QMessageBox::AcceptRole : QMessageBox::RejectRole;
        QPushButton* button = box->addButton(buttons[i], role);
        button->setAccessibleName(buttons[i]);
        made.append(button);
    }
    box->setDefaultButton(qobject_cast<QPushButton*>(made.first()));
    box->setEscapeButton(made.size() == 1 ? made.first() : nullptr);
    return {box, made};
}

} // namespace scrivlet
