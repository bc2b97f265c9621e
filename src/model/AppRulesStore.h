#pragma once

#include "model/PreferenceChoices.h"

#include <QIcon>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include <optional>

namespace scrivlet {

class ApplicationDirectory;
class UserDefaults;

// Whether fixes run in every app, or only in the apps the user lists.
enum class AppMode { AllApps, OnlyThese };

template <> struct ChoiceRawValues<AppMode>
{
    static constexpr std::array values {
        std::pair {AppMode::AllApps, "allApps"}, std::pair {AppMode::OnlyThese, "onlyThese"}};
};

// The per-app rules: the mode, one rule per application, and the question the fix pipeline asks
// before every run: may it work in the app in front? Applications are known by their desktop-entry
// id (the name of their .desktop file), which the rules call the bundle id.
//
// Stored under "apps.mode" (its raw text, written on every assignment) and "apps.rules.v1" (a JSON
// object from bundle id to rule, as data, written by `save`). Rules that do not read (one bad rule
// is enough) give the default rules; the unreadable value is kept aside before the next save.
class AppRulesStore : public QObject
{
    Q_OBJECT

public:
    static constexpr const char* modeKey = "apps.mode";
    static constexpr const char* rulesKey = "apps.rules.v1";

    struct Rule
    {
        QString desktopEntryId;
        // The app's name when the rule was made.
        QString name;
        bool allowed = false;

        bool operator==(const Rule&) const = default;
    };

    // One line of the Apps settings pane.
    struct Row
    {
        QString desktopEntryId;
        QString name;
        bool allowed = false;
        QString note;
        bool isRunning = false;

        bool operator==(const Row&) const = default;
    };

    struct SuggestedApp
    {
        const char* desktopEntryId;
        const char* name;
    };

    // Terminals and password apps, switched off until the user says otherwise.
    static const QList<Rule>& defaultRules();
    // Apps whose row note says that password fields are skipped anyway.
    static bool isPasswordManager(const QString& desktopEntryId);
    // Apps offered as rows when they are installed, in this order.
    static const QList<SuggestedApp>& suggestedApps();

    // `ownDesktopEntryId` is the program's own id, which is always allowed and never listed.
    AppRulesStore(UserDefaults& defaults, ApplicationDirectory& directory, const QString& ownDesktopEntryId,
        QObject* parent = nullptr);
    // With the program's own id from the build settings.
    AppRulesStore(UserDefaults& defaults, ApplicationDirectory& directory, QObject* parent = nullptr);

    AppMode mode() const { return m_mode; }
    // Writes "apps.mode" every time; tells observers only of a change.
    void setMode(AppMode mode);

    const QMap<QString, Rule>& rules() const { return m_rules; }
    // Assigning rules does not store them: callers `save()` afterwards.
    void setRules(const QMap<QString, Rule>& rules);
    void setRule(const Rule& rule);
    // Removes the app's rule (a default rule too: the app then follows the mode) and saves.
    void removeRule(const QString& desktopEntryId);
    void save();

    // An empty id is an app that could not be told: allowed exactly in every-app mode.
    bool isAllowed(const QString& desktopEntryId) const;

    // Every app worth showing: the rules (a default rule only when its app is running or
    // installed), the running apps, the installed suggested apps; sorted by name, letter case aside.
    QList<Row> rows() const;

    // The icon of the installed app; none when it is not installed.
    std::optional<QIcon> appIcon(const QString& desktopEntryId) const;

signals:
    void modeChanged();
    void rulesChanged();

private:
    void load();

    UserDefaults& m_defaults;
    ApplicationDirectory& m_directory;
    QString m_ownDesktopEntryId;
    AppMode m_mode = AppMode::AllApps;
    QMap<QString, Rule> m_rules;
    // The stored rules did not read and are still under the key, not yet kept aside.
    bool m_unreadableValueStored = false;
};

} // namespace scrivlet
