#pragma once

#include <QWidget>

class QLabel;

namespace scrivlet {

class DesktopOpener;
class LinkButton;
class UpdateChecker;
class WindowOpener;

// The About window's content: the mascot, the name and version, what the program does, three
// promises, links to the website, the maker, support and the update check, and the credits.
// Keeps nothing; the colours follow the theme.
class AboutView : public QWidget
{
    Q_OBJECT

public:
    AboutView(WindowOpener& windows, UpdateChecker& updates, DesktopOpener& opener, QWidget* parent = nullptr);

    QLabel* versionLabel() const { return m_version; }
    // "Website", "Vellumark AI", "Contact Support", "Check for Updates", in that order.
    QList<LinkButton*> links() const { return m_links; }

    static QString credits();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_version;
    QList<LinkButton*> m_links;
};

} // namespace scrivlet
