#pragma once

#include "shell/SettingsPane.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <optional>

class QAbstractButton;
class QLabel;
class QScrollArea;

namespace scrivlet {

class SearchField;
class SidebarHelpBar;
struct SettingsContext;

// The content of the settings window: a sidebar (search field, one row per pane, the product
// card, the help bar) and a scrolling detail area that shows the pane the shared navigation
// names. The search narrows the rows; it lives as long as this view. Each change of pane, from a
// row or from anywhere else in the program, builds the pane's view anew at the top.
class SettingsWindow : public QWidget
{
    Q_OBJECT

public:
    explicit SettingsWindow(SettingsContext& context, QWidget* parent = nullptr);

    SearchField* searchField() const { return m_search; }
    // The panes whose rows are listed now, in order.
    QList<SettingsPane> listedPanes() const;
    // The pane whose row is lit; none when the selected pane is not listed.
    std::optional<SettingsPane> litPane() const;
    QAbstractButton* row(SettingsPane pane) const { return m_rows.value(pane); }
    QLabel* noMatchLabel() const { return m_noMatch; }
    // The pane's view shown now, and the pane it shows.
    QWidget* paneView() const { return m_paneView; }
    SettingsPane shownPane() const { return m_shownPane; }
    QScrollArea* detailArea() const { return m_detail; }
    // The product card's text, and the Updates and Support buttons at the foot of the sidebar.
    QLabel* versionLabel() const { return m_version; }
    SidebarHelpBar* helpBar() const { return m_helpBar; }

signals:
    // A new pane's view is in the detail area (not yet painted).
    void paneShown(scrivlet::SettingsPane pane);

private:
    QWidget* makeSidebar();
    void searchEdited();
    void refreshRows();
    void showPane();

    SettingsContext& m_context;
    SearchField* m_search = nullptr;
    QHash<SettingsPane, QAbstractButton*> m_rows;
    QLabel* m_noMatch = nullptr;
    QLabel* m_version = nullptr;
    SidebarHelpBar* m_helpBar = nullptr;
    QScrollArea* m_detail = nullptr;
    QPointer<QWidget> m_paneView;
    SettingsPane m_shownPane = SettingsPane::General;
};

} // namespace scrivlet
