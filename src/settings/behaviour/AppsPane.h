#pragma once

#include "model/AppRulesStore.h"
#include "settings/common/SettingsPage.h"

#include <QList>
#include <QWidget>

class QAbstractButton;
class QLabel;
class QVBoxLayout;

namespace scrivlet {

class AppChooser;
class ApplicationDirectory;
class Card;
class SearchField;
class SegmentedControl;
struct SettingsContext;

// What the Apps pane reads and changes: the app rules, the desktop's applications (names, icons,
// the installed ones) and the chooser that adds some.
struct AppsServices
{
    AppRulesStore& apps;
    ApplicationDirectory& applications;
    AppChooser& appChooser;

    static AppsServices of(SettingsContext& context);
};

// The Apps pane: every app or only the listed ones, a row per app worth showing with its switch,
// a filter by name or id, apps added from the installed ones, and a way to forget what was set
// for an app. Each change goes to the app-rules store at once; the rows are asked of the store
// again after each change the pane makes, when the mode or the rules change, and when the pane
// comes on screen; typing only filters them.
class AppsPane : public QWidget
{
    Q_OBJECT

public:
    explicit AppsPane(AppsServices services, QWidget* parent = nullptr);

    // The rows shown now (after the filter).
    QList<AppRulesStore::Row> visibleRows() const;
    // The rows of the filter's text: all for a text of spaces and tabs; else those whose name or
    // desktop-entry id, lower-cased, contains the trimmed, lower-cased text.
    static QList<AppRulesStore::Row> filtered(const QList<AppRulesStore::Row>& rows, const QString& search);

    SearchField* searchField() const { return m_search; }
    SegmentedControl* modePicker() const { return m_mode; }
    QLabel* caption() const { return m_caption; }
    Card* list() const { return m_list; }
    QAbstractButton* addButton() const { return m_add; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void addApps();
    void setAllowed(const AppRulesStore::Row& row, bool allowed);
    void forget(const AppRulesStore::Row& row);
    // Takes the rows from the store again on a later turn, once; shows them then.
    void scheduleRebuild();
    void rebuild();
    void showRows();
    QWidget* rowView(const AppRulesStore::Row& row, bool divider);
    void showMode();

    AppsServices m_services;
    QList<AppRulesStore::Row> m_rows;
    SegmentedControl* m_mode;
    QLabel* m_caption;
    SearchField* m_search;
    QAbstractButton* m_add;
    Card* m_list;
    bool m_rebuildPending = false;
};

// The Apps pane as the settings window lists it.
class AppsPage final : public SettingsPage
{
public:
    SettingsPane pane() const override { return SettingsPane::Apps; }
    QString title() const override { return QStringLiteral("Apps"); }
    QString symbol() const override { return QStringLiteral("macwindow"); }
    QString colorHex() const override { return QStringLiteral("6C7CF0"); }
    QStringList keywords() const override;
    QWidget* makeWidget(SettingsContext& context) const override { return new AppsPane(AppsServices::of(context)); }
};

} // namespace scrivlet
