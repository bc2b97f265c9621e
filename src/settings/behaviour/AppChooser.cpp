/*
 * Lets the user pick from a given list of applications in a dialog that does not block the caller.
 * choose() builds the dialog, opens it and returns; the answer arrives through the dialog's
 * accepted signal, while cancelling just closes it. The dialog deletes itself when closed, and the
 * chooser keeps nothing between calls except its directory reference.
 */
#include "settings/behaviour/AppChooser.h"

#include "ui/PlainText.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace scrivlet {

namespace {

class DialogAppChooser final : public AppChooser
{
public:
    explicit DialogAppChooser(ApplicationDirectory& directory)
        : m_directory(directory)
    { }

    void choose(QWidget* parent, const QList<InstalledApplication>& applications, Chosen onChosen) override
    {
        // A child of `parent`: it goes with it, and so does its answer.
        auto* dialog = new QDialog(parent);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        // With a parent, its window alone is blocked; without one there is no window to attach to,
        // so the whole application is.
        dialog->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
        dialog->setWindowTitle(QStringLiteral("Choose an app"));
        dialog->resize(380, 460);
        auto* layout = new QVBoxLayout(dialog);
        auto* list = new QListWidget(dialog);
        list->setAccessibleName(QStringLiteral("Apps"));
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        list->setIconSize(QSize(24, 24));
        for (const InstalledApplication& application : applications) {
            // Item texts are plain: an entry's name is shown as it is.
            auto* item = new QListWidgetItem(application.name, list);
            // An application without an icon gets an empty one and is still listed.
            item->setIcon(m_directory.icon(application.desktopEntryId).value_or(QIcon()));
            item->setToolTip(plainToolTip(application.desktopEntryId));
        }
        layout->addWidget(list);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, dialog);
        QPushButton* add = buttons->addButton(QStringLiteral("Add"), QDialogButtonBox::AcceptRole);
        add->setDefault(true);
        // Nothing is selected at first, so Add starts disabled and follows the selection from then
        // on.
        add->setEnabled(false);
        layout->addWidget(buttons);
        QObject::connect(list, &QListWidget::itemSelectionChanged, add,
            [list, add] { add->setEnabled(!list->selectedItems().isEmpty()); });
        QObject::connect(list, &QListWidget::itemDoubleClicked, dialog, &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
        // The handler runs after choose() has returned, so it holds its own copy of the
        // applications.
        QObject::connect(dialog, &QDialog::accepted, dialog, [list, applications, onChosen = std::move(onChosen)] {
            QList<InstalledApplication> chosen;
            for (int row = 0; row < list->count(); ++row) {
                // Row numbers double as indexes into `applications`: selecting rows 0 and 2 yields
                // its first and third entries. Sorting or filtering the list widget would break
                // this match.
                if (list->item(row)->isSelected())
                    chosen.append(applications.at(row));
            }
            if (onChosen)
                onChosen(chosen);
        });
        dialog->open();
    }

private:
    ApplicationDirectory& m_directory;
};

} // namespace

AppChooser& AppChooser::standard(ApplicationDirectory& directory)
{
    // Created on the first call with that call's directory, which must therefore last as long as
    // the chooser is used; later calls return the same object.
    static DialogAppChooser chooser(directory);
    return chooser;
}

} // namespace scrivlet
