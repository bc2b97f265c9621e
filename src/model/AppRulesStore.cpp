/*
 * Decides by desktop entry id whether an application is allowed, from a mode and a map of per-app
 * rules, and builds the sorted list of apps to show. Mode and rules are loaded from UserDefaults
 * on construction, with a built-in table standing in when no readable rules are stored. setMode()
 * and removeRule() store their change themselves, while setRules() and setRule() change only
 * memory and signal, so save() has to follow for the change to last. isAllowed() answers from
 * memory alone; rows() also asks the application directory what is running and installed.
 */
#include "model/AppRulesStore.h"

#include "core/BuildSettings.h"
#include "core/UserDefaults.h"
#include "model/StoredJson.h"
#include "model/UnreadableValue.h"
#include "platform/ApplicationDirectory.h"

#include <QCollator>
#include <QHash>
#include <QSet>

#include <algorithm>

namespace scrivlet {
namespace {

const QString modeKey = QString::fromLatin1(AppRulesStore::modeKey);
const QString rulesKey = QString::fromLatin1(AppRulesStore::rulesKey);

// Apps switched off until the user says otherwise: two desktops' own terminals and a popular
// third one, two password managers, the desktop's password manager and its keyring.
const QList<AppRulesStore::Rule> defaultRuleTable {
    {"org.gnome.Terminal", "Terminal", false},
    {"org.kde.konsole", "Konsole", false},
    {"Alacritty", "Alacritty", false},
    {"1password", "1Password", false},
    {"com.bitwarden.desktop", "Bitwarden", false},
    {"org.keepassxc.KeePassXC", "KeePassXC", false},
    {"org.gnome.seahorse.Application", "Passwords and Keys", false},
};

// Within this store the set only picks the wording of a row's note. Whether an app is allowed
// comes from the rules and the mode; isAllowed() does not look here.
const QSet<QString> passwordManagers {
    "1password",
    "com.bitwarden.desktop",
    "org.keepassxc.KeePassXC",
    "org.gnome.seahorse.Application",
    "org.kde.kwalletmanager5",
    "org.gnome.World.Secrets",
};

const QList<AppRulesStore::SuggestedApp> suggestedAppTable {
    {"thunderbird", "Thunderbird"},
    {"slack", "Slack"},
    {"org.gnome.Notes", "Notes"},
    {"signal-desktop", "Signal"},
    {"org.gnome.Epiphany", "Web"},
    {"google-chrome", "Google Chrome"},
    {"code", "Visual Studio Code"},
    {"libreoffice-writer", "LibreOffice Writer"},
    {"onlyoffice-desktopeditors", "ONLYOFFICE"},
    {"org.gnome.Evolution", "Evolution"},
    {"obsidian", "Obsidian"},
    {"discord", "Discord"},
    {"brave-browser", "Brave"},
    {"firefox-esr", "Firefox"},
    {"org.gnome.TextEditor", "Text Editor"},
};

QMap<QString, AppRulesStore::Rule> defaultRuleMap()
{
    QMap<QString, AppRulesStore::Rule> rules;
    for (const AppRulesStore::Rule& rule : defaultRuleTable)
        rules.insert(rule.desktopEntryId, rule);
    return rules;
}

bool isDefaultRule(const QString& desktopEntryId)
{
    return std::any_of(defaultRuleTable.begin(), defaultRuleTable.end(),
        [&](const AppRulesStore::Rule& rule) { return rule.desktopEntryId == desktopEntryId; });
}

// Reads the object save() writes: each member's key is a desktop entry id and becomes the map key,
// and its value repeats that id under "bundleID". The field names must match those in save(). One
// member that does not read rejects the whole map, so load() never keeps half of the rules.
std::optional<QMap<QString, AppRulesStore::Rule>> decodeRules(const QByteArray& bytes)
{
    const std::optional<OrderedJson> json = parseStoredJson(bytes);
    if (!json || !json->is_object())
        return std::nullopt;
    QMap<QString, AppRulesStore::Rule> rules;
    for (auto member = json->begin(); member != json->end(); ++member) {
        const Expected<AppRulesStore::Rule, StoredJsonError> rule = readStoredJson<AppRulesStore::Rule>([&] {
            const StoredJsonObject object(member.value(), "AppRulesStore.Rule");
            return AppRulesStore::Rule {object.string("bundleID"), object.string("name"), object.boolean("allowed")};
        });
        if (!rule)
            return std::nullopt;
        rules.insert(QString::fromStdString(member.key()), *rule);
    }
    return rules;
}

} // namespace

const QList<AppRulesStore::Rule>& AppRulesStore::defaultRules()
{
    return defaultRuleTable;
}

bool AppRulesStore::isPasswordManager(const QString& desktopEntryId)
{
    return passwordManagers.contains(desktopEntryId);
}

const QList<AppRulesStore::SuggestedApp>& AppRulesStore::suggestedApps()
{
    return suggestedAppTable;
}

AppRulesStore::AppRulesStore(
    UserDefaults& defaults, ApplicationDirectory& directory, const QString& ownDesktopEntryId, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_directory(directory)
    , m_ownDesktopEntryId(ownDesktopEntryId)
{
    load();
}

AppRulesStore::AppRulesStore(UserDefaults& defaults, ApplicationDirectory& directory, QObject* parent)
    : AppRulesStore(defaults, directory, QString::fromLatin1(build::desktopEntryId), parent)
{ }

void AppRulesStore::load()
{
    // Any stored text other than "onlyThese" gives AllApps.
    m_mode = m_defaults.string(modeKey) == QLatin1String("onlyThese") ? AppMode::OnlyThese : AppMode::AllApps;
    // The defaults apply only while nothing is stored. A stored empty object reads as an empty map
    // and stays empty, so default rules the user removed do not come back at the next start.
    if (!m_defaults.contains(rulesKey)) {
        m_rules = defaultRuleMap();
        return;
    }
    const std::optional<QByteArray> bytes = m_defaults.data(rulesKey);
    const std::optional<QMap<QString, Rule>> stored = bytes ? decodeRules(*bytes) : std::nullopt;
    // Remembers that the key holds a value that did not decode, for save() to keep aside before it
    // writes over it.
    m_unreadableValueStored = !stored;
    m_rules = stored.value_or(defaultRuleMap());
}

void AppRulesStore::setMode(AppMode mode)
{
    const bool changes = mode != m_mode;
    m_mode = mode;
    // Written even when the mode stays the same, and before the signal, so a listener that reads
    // the defaults finds the new value.
    m_defaults.setString(modeKey, rawValue(mode));
    if (changes)
        emit modeChanged();
}

void AppRulesStore::setRules(const QMap<QString, Rule>& rules)
{
    if (rules == m_rules)
        return;
    m_rules = rules;
    emit rulesChanged();
}

void AppRulesStore::setRule(const Rule& rule)
{
    // The change is made on a copy so that setRules() can compare it with the current map and stay
    // silent when nothing differs. A rule already held under the id is replaced.
    QMap<QString, Rule> rules = m_rules;
    rules.insert(rule.desktopEntryId, rule);
    setRules(rules);
}

// Without its rule an app falls back to the mode, and this holds for the default rules too: with
// Konsole's rule removed, AllApps allows it and OnlyThese does not. An unknown id changes and
// writes nothing.
void AppRulesStore::removeRule(const QString& desktopEntryId)
{
    if (!m_rules.contains(desktopEntryId))
        return;
    QMap<QString, Rule> rules = m_rules;
    rules.remove(desktopEntryId);
    setRules(rules);
    save();
}

void AppRulesStore::save()
{
    OrderedJson object = OrderedJson::object();
    for (auto rule = m_rules.constBegin(); rule != m_rules.constEnd(); ++rule) {
        // nlohmann::json turns a list made up of pairs that each start with a string into an
        // object, so this becomes one object with three members.
        object[rule.key().toStdString()] = {
            {"bundleID", rule->desktopEntryId.toStdString()},
            {"name", rule->name.toStdString()},
            {"allowed", rule->allowed},
        };
    }
    const std::optional<QByteArray> bytes = encodeStoredJson(object);
    if (!bytes)
        return;
    // Reached only when there are new bytes to write, and placed before setData(), which replaces
    // the unreadable value. A failed encoding returns above and leaves both the stored value and
    // the flag for a later save.
    if (m_unreadableValueStored) {
        keepUnreadableValueAside(m_defaults, rulesKey);
        m_unreadableValueStored = false;
    }
    m_defaults.setData(rulesKey, *bytes);
}

// The first answer that applies wins: the mode for an app without an id, yes for this application
// itself, then the app's own rule, and last the mode. The own id is checked before the rules, so a
// stored rule cannot switch this application off.
bool AppRulesStore::isAllowed(const QString& desktopEntryId) const
{
    if (desktopEntryId.isEmpty())
        return m_mode == AppMode::AllApps;
    if (desktopEntryId == m_ownDesktopEntryId)
        return true;
    const auto rule = m_rules.constFind(desktopEntryId);
    if (rule != m_rules.constEnd())
        return rule->allowed;
    return m_mode == AppMode::AllApps;
}

// Gathers apps from three sources in turn: the rules, the running applications and the suggested
// apps that are installed. The directory is asked for the running ones once, so the running mark
// and the second source rest on the same answer.
QList<AppRulesStore::Row> AppRulesStore::rows() const
{
    const QList<RunningApplication> running = m_directory.runningApplications();
    QSet<QString> runningIDs;
    for (const RunningApplication& application : running)
        runningIDs.insert(application.desktopEntryId);

    // The first source that names an app decides its name.
    QList<Row> rows;
    QSet<QString> listed;
    // Every source goes through here, which leaves out apps without an id, this application itself
    // and apps already listed.
    const auto add = [&](const QString& desktopEntryId, const QString& name) {
        if (desktopEntryId.isEmpty() || desktopEntryId == m_ownDesktopEntryId || listed.contains(desktopEntryId))
            return;
        listed.insert(desktopEntryId);
        const bool allowed = isAllowed(desktopEntryId);
        QString note;
        if (isPasswordManager(desktopEntryId))
            note = allowed ? QStringLiteral("Allowed") : QStringLiteral("Off: password fields are always skipped");
        else if (allowed)
            note = QStringLiteral("Allowed");
        else if (m_rules.contains(desktopEntryId))
            note = QStringLiteral("Off: you turned it off");
        else
            note = QStringLiteral("Off: not on your list");
        rows.append(Row {desktopEntryId, name, allowed, note, runningIDs.contains(desktopEntryId)});
    };

    for (const Rule& rule : m_rules) {
        // A default rule is shown only where its app is running or installed, so nobody sees
        // Bitwarden listed without having it. Rules for other apps are shown even when the app is
        // gone. The test goes by id, so a default rule the user has changed is hidden in the same
        // way.
        const bool present
            = runningIDs.contains(rule.desktopEntryId) || m_directory.installedApplication(rule.desktopEntryId);
        if (!isDefaultRule(rule.desktopEntryId) || present)
            add(rule.desktopEntryId, rule.name);
    }
    // An application that reports no name is listed under its id, so the row has something to show
    // and to sort by.
    for (const RunningApplication& application : running)
        add(application.desktopEntryId, application.name.isEmpty() ? application.desktopEntryId : application.name);
    for (const SuggestedApp& suggested : suggestedAppTable) {
        const QString desktopEntryId = QString::fromLatin1(suggested.desktopEntryId);
        if (m_directory.installedApplication(desktopEntryId))
            add(desktopEntryId, QString::fromLatin1(suggested.name));
    }

    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Names that differ only in case compare equal, and the stable sort then keeps such rows in
    // source order: rules first, then running apps, then suggestions.
    std::stable_sort(rows.begin(), rows.end(),
        [&](const Row& left, const Row& right) { return collator.compare(left.name, right.name) < 0; });
    return rows;
}

std::optional<QIcon> AppRulesStore::appIcon(const QString& desktopEntryId) const
{
    return m_directory.icon(desktopEntryId);
}

} // namespace scrivlet
