#pragma once

#include "settings/providers/ProviderDetail.h"

#include <QPointer>
#include <QWidget>

class QAbstractButton;
class QLabel;
class QVBoxLayout;

namespace scrivlet {

class ProviderListRow;
struct SettingsContext;

// The Providers pane: every provider grouped as Cloud, Self-hosted and Custom, and beside the list
// the detail of the selected one. It keeps only the selection; each time it is shown it selects
// the provider asked for (once), else the default provider, and probes the local servers.
class ProvidersPane : public QWidget
{
    Q_OBJECT

public:
    explicit ProvidersPane(SettingsContext& context, QWidget* parent = nullptr);

    QString selectedID() const { return m_selectedID; }
    void select(const QString& providerID);
    void addCustomAPI();

    // For tests.
    QList<ProviderListRow*> rows() const;
    ProviderListRow* row(const QString& providerID) const;
    // The group captions shown, in order.
    QStringList captions() const;
    ProviderDetail* detail() const { return m_detail; }
    QAbstractButton* addButton() const { return m_add; }

private:
    void dropDetail();
    void selectInitialProvider();
    void rebuildList();
    void refreshRows();
    void showDetail();
    void removeSelectedAPI(const QString& providerID);

    SettingsContext& m_context;
    QString m_selectedID = QStringLiteral("openai");
    QWidget* m_groups = nullptr;
    QVBoxLayout* m_groupsLayout = nullptr;
    QList<ProviderListRow*> m_rows;
    QList<QLabel*> m_captions;
    QAbstractButton* m_add = nullptr;
    QVBoxLayout* m_detailColumn = nullptr;
    QPointer<ProviderDetail> m_detail;
};

} // namespace scrivlet
