/*
 * Ties each settings pane to its stored name through one table, from which the pane list and the
 * lookups in both directions are drawn.
 */
#include "shell/SettingsPane.h"

namespace scrivlet {
namespace {

const QList<std::pair<SettingsPane, QString>>& rows()
{
    using enum SettingsPane;
    static const QList<std::pair<SettingsPane, QString>> table {
        {General, QStringLiteral("general")},
        {Appearance, QStringLiteral("appearance")},
        {Shortcuts, QStringLiteral("shortcuts")},
        {Actions, QStringLiteral("actions")},
        {Memory, QStringLiteral("memory")},
        {Models, QStringLiteral("models")},
        {Providers, QStringLiteral("providers")},
        {Apps, QStringLiteral("apps")},
        {Privacy, QStringLiteral("privacy")},
    };
    return table;
}

} // namespace

const QList<SettingsPane>& allSettingsPanes()
{
    static const QList<SettingsPane> panes = [] {
        QList<SettingsPane> list;
        for (const auto& row : rows())
            list.append(row.first);
        return list;
    }();
    return panes;
}

QString rawValue(SettingsPane pane)
{
    // The enum value is the row's index, so the table must keep the enum's order: Models is 5 and
    // finds row 5, "models".
    return rows().at(qsizetype(pane)).second;
}

std::optional<SettingsPane> settingsPaneFromRawValue(const QString& raw)
{
    for (const auto& [pane, name] : rows()) {
        // The match is exact, case included: "Models" finds nothing.
        if (name == raw)
            return pane;
    }
    return std::nullopt;
}

} // namespace scrivlet
