#pragma once

#include "engines/ProviderDefinition.h"

#include <QAbstractButton>

#include <optional>

namespace scrivlet {

// One provider in the Providers pane's list: its tile, its name, and at the end the default's check
// mark or its status ("Key saved", "Found"). The selected row is white on the accent.
class ProviderListRow : public QAbstractButton
{
    Q_OBJECT

public:
    explicit ProviderListRow(const ProviderDefinition& definition, QWidget* parent = nullptr);

    void setFacts(const ProviderDefinition& definition, bool selected, bool isDefault, std::optional<QString> status);
    QString providerID() const { return m_definition.id; }
    bool isSelected() const { return m_selected; }
    bool isDefault() const { return m_default; }
    const std::optional<QString>& status() const { return m_status; }
    // The status text drawn at the end: none for the default, whose check takes its place.
    std::optional<QString> shownStatus() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ProviderDefinition m_definition;
    bool m_selected = false;
    bool m_default = false;
    std::optional<QString> m_status;
};

} // namespace scrivlet
