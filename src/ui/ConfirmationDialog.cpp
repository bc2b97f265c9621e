#include "ui/ConfirmationDialog.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace scrivlet {

namespace {

class MessageBoxConfirmation final : public ConfirmationDialog
{
public:
    void ask(QWidget* parent, const ConfirmationRequest& request, std::function<void()> onConfirm) override
    {
        // A child of `parent`: it goes with it, and so does the answer it would have given.
        auto* box = new QMessageBox(parent);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
        box->setIcon(QMessageBox::Warning);
        box->setTextFormat(Qt::PlainText);
        box->setText(request.title);
        box->setWindowTitle(request.title);
        if (!request.detail.isEmpty()) {
            box->setInformativeText(request.detail);
            // Only the main text follows setTextFormat; the detail may hold outside text too.
            if (auto* detail = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
                detail->setTextFormat(Qt::PlainText);
        }
        QPushButton* destructive = box->addButton(request.destructiveLabel, QMessageBox::DestructiveRole);
        destructive->setAccessibleName(request.destructiveLabel);
        QPushButton* cancel = box->addButton(QMessageBox::Cancel);
        box->setDefaultButton(cancel);
        box->setEscapeButton(cancel);
        QObject::connect(box, &QMessageBox::buttonClicked, box,
            [destructive, onConfirm = std::move(onConfirm)](QAbstractButton* clicked) {
                if (clicked == destructive && onConfirm)
                    onConfirm();
            });
        box->open();
    }
};

} // namespace

QString quotedName(const QString& name)
{
    return QStringLiteral("“") + name + QStringLiteral("”");
}

ConfirmationDialog& ConfirmationDialog::standard()
{
    static MessageBoxConfirmation dialog;
    return dialog;
}

} // namespace scrivlet
