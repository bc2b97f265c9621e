#pragma once

#include <QWidget>

class QLabel;

namespace scrivlet {

class DesktopOpener;
class LinkButton;
class UpdateChecker;
class WindowOpener;

// The About window's content: the mascot, the name and version, how this copy is updated, what the program does, three
// promises, links to the website, the maker, support and the update check, and the credits.
// Keeps nothing; the colours follow the theme. It opens with no link focused; Tab shows the focus
// with a ring, and Escape closes the window.
class AboutView : public QWidget
{
    Q_OBJECT

public:
    AboutView(WindowOpener& windows, UpdateChecker& updates, DesktopOpener& opener, QWidget* parent = nullptr);

    QLabel* versionLabel() const { return m_version; }
    // How this copy is updated, for its kind of install.
    QLabel* updateInstructionsLabel() const { return m_updateInstructions; }
    // "Website", "Vellumark AI", "Contact Support", "Check for Updates", in that order.
    QList<LinkButton*> links() const { return m_links; }

    static QString credits();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QLabel* m_version;
    QLabel* m_updateInstructions;
    QList<LinkButton*> m_links;
};

} // namespace scrivlet
