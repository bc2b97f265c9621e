#pragma once

#include <QAbstractButton>
#include <QWidget>

namespace scrivlet {

class UpdateChecker;
class WindowOpener;

// One button of the sidebar's help bar: a symbol, a title and, while marked, an accent dot, on a
// card-coloured rounded plate with a hairline border.
class HelpBarButton : public QAbstractButton
{
    Q_OBJECT

public:
    HelpBarButton(const QString& symbol, const QString& title, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    bool isMarked() const { return m_marked; }
    void setMarked(bool marked);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return QSize(40, sizeHint().height()); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    bool m_marked = false;
};

// The foot of the settings sidebar: two buttons of equal width. "Updates" checks for a new version
// and reads "Update" with an accent dot while a newer one is known; "Support" opens the support
// form. Follows the update checker as it learns of releases.
class SidebarHelpBar : public QWidget
{
    Q_OBJECT

public:
    SidebarHelpBar(UpdateChecker& updates, WindowOpener& windows, QWidget* parent = nullptr);

    HelpBarButton* updatesButton() const { return m_updates; }
    HelpBarButton* supportButton() const { return m_support; }

private:
    void refresh();

    UpdateChecker& m_checker;
    HelpBarButton* m_updates;
    HelpBarButton* m_support;
};

} // namespace scrivlet
