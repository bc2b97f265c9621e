/*
 * Loads single-value settings from a UserDefaults store into member fields and writes each
 * assignment back. Construction runs load, which fills in a default, or none, where the store has
 * nothing usable. Setters pass through assign, directly or through a typed helper, and assign
 * updates the field, runs the write and emits the signals around them. The engine choice and the
 * palette shortcut travel as encoded JSON bytes. Reading and writing both take their keys from
 * storageKey, so the two sides meet under the same text.
 */
#include "model/Preferences.h"

#include "core/UserDefaults.h"

namespace scrivlet {
namespace {

constexpr const char* themeDefault = "sky";

} // namespace

// These texts are the stored format. Changing one makes load miss the value saved under the old
// text and use the default. Go by the text here and not by the setting's name: ShowInTaskbar is
// kept under "app.showInDock".
QString Preferences::storageKey(Setting setting)
{
    switch (setting) {
    case Setting::HasCompletedOnboarding:
        return QStringLiteral("onboarding.completed");
    case Setting::DefaultEngine:
        return QStringLiteral("engine.default");
    case Setting::ReplaceMode:
        return QStringLiteral("fix.replaceMode");
    case Setting::KeepLanguage:
        return QStringLiteral("fix.keepLanguage");
    case Setting::EmptySelection:
        return QStringLiteral("fix.emptySelection");
    case Setting::InsertMethod:
        return QStringLiteral("fix.insertMethod");
    case Setting::PlaySound:
        return QStringLiteral("fix.playSound");
    case Setting::ShowConfirmation:
        return QStringLiteral("fix.showConfirmation");
    case Setting::ShowInTaskbar:
        return QStringLiteral("app.showInDock");
    case Setting::PaletteShortcut:
        return QStringLiteral("shortcut.palette");
    case Setting::CheckForUpdates:
        return QStringLiteral("updates.automatic");
    case Setting::LastUpdateCheck:
        return QStringLiteral("updates.lastCheck");
    case Setting::HistoryRetentionDays:
        return QStringLiteral("history.retentionDays");
    case Setting::KeepModelLoadedMinutes:
        return QStringLiteral("models.keepLoadedMinutes");
    case Setting::LoadModelAtLaunch:
        return QStringLiteral("models.loadAtLaunch");
    case Setting::AppearanceMode:
        return QStringLiteral("appearance.mode");
    case Setting::ThemeID:
        return QStringLiteral("appearance.theme");
    case Setting::UseMemory:
        return QStringLiteral("memory.enabled");
    case Setting::LearnFromFixes:
        return QStringLiteral("memory.learnFromFixes");
    }
    return {};
}

// Code 49 is the one KeyCombo labels "Space", and 0x1800 is Ctrl 0x1000 plus Alt 0x800.
KeyCombo Preferences::defaultPaletteShortcut()
{
    return KeyCombo {49, 0x1800, QStringLiteral("Space")};
}

// The store is held by reference and must outlive this object. load sets the fields directly,
// without assign, so construction emits no change signal.
Preferences::Preferences(UserDefaults& defaults, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
{
    load();
}

void Preferences::load()
{
    const auto boolean
        = [this](Setting setting, bool absent) { return m_defaults.boolValue(storageKey(setting)).value_or(absent); };
    const auto integer
        = [this](Setting setting, qint64 absent) { return m_defaults.integer(storageKey(setting)).value_or(absent); };
    // Two cases end in the default: no stored string, and a string that matches no case exactly.
    // "Instant" with a capital is therefore read as Preview for the replace mode. The enum type
    // follows from the second argument.
    const auto choice = [this]<typename Choice>(Setting setting, Choice absent) {
        const std::optional<QString> stored = m_defaults.string(storageKey(setting));
        return stored ? choiceFromRawValue<Choice>(*stored).value_or(absent) : absent;
    };

    m_hasCompletedOnboarding = boolean(Setting::HasCompletedOnboarding, false);
    m_defaultEngine = decodeEngine(storageKey(Setting::DefaultEngine));
    m_replaceMode = choice(Setting::ReplaceMode, ReplaceMode::Preview);
    m_keepLanguage = boolean(Setting::KeepLanguage, true);
    m_emptySelection = choice(Setting::EmptySelection, EmptySelectionBehavior::WholeField);
    m_insertMethod = choice(Setting::InsertMethod, InsertMethod::Paste);
    m_playSound = boolean(Setting::PlaySound, false);
    m_showConfirmation = boolean(Setting::ShowConfirmation, true);
    m_showInTaskbar = boolean(Setting::ShowInTaskbar, false);
    m_paletteShortcut = readPaletteShortcut();
    m_checkForUpdates = boolean(Setting::CheckForUpdates, true);
    m_lastUpdateCheck = m_defaults.date(storageKey(Setting::LastUpdateCheck));
    m_historyRetentionDays = integer(Setting::HistoryRetentionDays, 7);
    m_keepModelLoadedMinutes = integer(Setting::KeepModelLoadedMinutes, 15);
    m_loadModelAtLaunch = boolean(Setting::LoadModelAtLaunch, true);
    m_appearanceMode = choice(Setting::AppearanceMode, AppearanceMode::System);
    m_themeID = m_defaults.string(storageKey(Setting::ThemeID)).value_or(QString::fromLatin1(themeDefault));
    m_useMemory = boolean(Setting::UseMemory, true);
    m_learnFromFixes = boolean(Setting::LearnFromFixes, false);
}

// Never set, switched off and set stay apart: no key is the default, a key without JSON data is
// off, and data that does not read is off too rather than the default.
std::optional<KeyCombo> Preferences::readPaletteShortcut() const
{
    const QString key = storageKey(Setting::PaletteShortcut);
    // The key's presence is tested first, because from here on every failure means off and not the
    // default.
    if (!m_defaults.contains(key))
        return defaultPaletteShortcut();
    const std::optional<QByteArray> bytes = m_defaults.data(key);
    if (!bytes || bytes->isEmpty())
        return std::nullopt;
    const std::optional<OrderedJson> json = parseStoredJson(*bytes);
    if (!json)
        return std::nullopt;
    Expected<KeyCombo, StoredJsonError> combo = KeyCombo::fromJson(*json);
    return combo ? std::optional(*combo) : std::nullopt;
}

std::optional<EngineChoice> Preferences::decodeEngine(const QString& key) const
{
    const std::optional<QByteArray> bytes = m_defaults.data(key);
    // Each step needs a value from the one before, so absent data, bytes that do not parse and
    // JSON that does not read as an engine choice all come out as none.
    const std::optional<OrderedJson> json = bytes ? parseStoredJson(*bytes) : std::nullopt;
    if (!json)
        return std::nullopt;
    Expected<EngineChoice, StoredJsonError> choice = EngineChoice::fromJson(*json);
    return choice ? std::optional(*choice) : std::nullopt;
}

// Removing the key is enough for none, because decodeEngine reads an absent key as none. The
// palette shortcut cannot do this: its absent key means the default.
void Preferences::storeEngine(const std::optional<EngineChoice>& choice, const QString& key)
{
    const std::optional<QByteArray> bytes = choice ? encodeStoredJson(choice->toJson()) : std::nullopt;
    if (bytes)
        m_defaults.setData(key, *bytes);
    else
        m_defaults.remove(key);
}

// write takes no argument, so the caller's lambda must bring the value and the key along. The
// template is defined in this source file, so setters that use it have to be defined here too and
// not inline in the header.
template <typename Value, typename Write>
void Preferences::assign(Setting setting, Value& field, const Value& value, Write write)
{
    // Compared before the assignment, since afterwards the two would be equal and no signal would
    // go out.
    const bool changes = !(field == value);
    if (changes)
        emit aboutToChange(setting);
    field = value;
    // Runs for an unchanged value too, which turns a default that was merely assumed into a stored
    // one: setKeepLanguage(true) on an empty store writes the key without a signal.
    write();
    if (changes)
        emit changed(setting);
}

void Preferences::assignBool(Setting setting, bool& field, bool value)
{
    assign(setting, field, value, [&] { m_defaults.setBool(storageKey(setting), value); });
}

void Preferences::assignInteger(Setting setting, qint64& field, qint64 value)
{
    assign(setting, field, value, [&] { m_defaults.setInteger(storageKey(setting), value); });
}

// Stores the text from rawValue, which load turns back through choiceFromRawValue, so the numeric
// enum values do not reach the store.
template <typename Choice> void Preferences::assignChoice(Setting setting, Choice& field, Choice value)
{
    assign(setting, field, value, [&] { m_defaults.setString(storageKey(setting), rawValue(value)); });
}

void Preferences::setHasCompletedOnboarding(bool value)
{
    assignBool(Setting::HasCompletedOnboarding, m_hasCompletedOnboarding, value);
}

void Preferences::setDefaultEngine(const std::optional<EngineChoice>& value)
{
    assign(Setting::DefaultEngine, m_defaultEngine, value,
        [&] { storeEngine(value, storageKey(Setting::DefaultEngine)); });
}

void Preferences::setReplaceMode(ReplaceMode value)
{
    assignChoice(Setting::ReplaceMode, m_replaceMode, value);
}

void Preferences::setKeepLanguage(bool value)
{
    assignBool(Setting::KeepLanguage, m_keepLanguage, value);
}

void Preferences::setEmptySelection(EmptySelectionBehavior value)
{
    assignChoice(Setting::EmptySelection, m_emptySelection, value);
}

void Preferences::setInsertMethod(InsertMethod value)
{
    assignChoice(Setting::InsertMethod, m_insertMethod, value);
}

void Preferences::setPlaySound(bool value)
{
    assignBool(Setting::PlaySound, m_playSound, value);
}

void Preferences::setShowConfirmation(bool value)
{
    assignBool(Setting::ShowConfirmation, m_showConfirmation, value);
}

void Preferences::setShowInTaskbar(bool value)
{
    assignBool(Setting::ShowInTaskbar, m_showInTaskbar, value);
}

void Preferences::setPaletteShortcut(const std::optional<KeyCombo>& value)
{
    assign(Setting::PaletteShortcut, m_paletteShortcut, value, [&] {
        const std::optional<QByteArray> bytes = value ? encodeStoredJson(value->toJson()) : std::nullopt;
        // None is written as empty data and the key is kept. If the key were removed, the next
        // load would bring back Ctrl+Alt+Space. A value that cannot be encoded is stored as off as
        // well.
        m_defaults.setData(storageKey(Setting::PaletteShortcut), bytes.value_or(QByteArray()));
    });
}

void Preferences::setCheckForUpdates(bool value)
{
    assignBool(Setting::CheckForUpdates, m_checkForUpdates, value);
}

void Preferences::setLastUpdateCheck(const std::optional<QDateTime>& value)
{
    assign(Setting::LastUpdateCheck, m_lastUpdateCheck, value, [&] {
        // Here none may remove the key, as load has no default for a missing date.
        if (value)
            m_defaults.setDate(storageKey(Setting::LastUpdateCheck), *value);
        else
            m_defaults.remove(storageKey(Setting::LastUpdateCheck));
    });
}

void Preferences::setHistoryRetentionDays(qint64 value)
{
    assignInteger(Setting::HistoryRetentionDays, m_historyRetentionDays, value);
}

void Preferences::setKeepModelLoadedMinutes(qint64 value)
{
    assignInteger(Setting::KeepModelLoadedMinutes, m_keepModelLoadedMinutes, value);
}

void Preferences::setLoadModelAtLaunch(bool value)
{
    assignBool(Setting::LoadModelAtLaunch, m_loadModelAtLaunch, value);
}

void Preferences::setAppearanceMode(AppearanceMode value)
{
    assignChoice(Setting::AppearanceMode, m_appearanceMode, value);
}

void Preferences::setThemeID(const QString& value)
{
    assign(Setting::ThemeID, m_themeID, value, [&] { m_defaults.setString(storageKey(Setting::ThemeID), value); });
}

void Preferences::setUseMemory(bool value)
{
    assignBool(Setting::UseMemory, m_useMemory, value);
}

void Preferences::setLearnFromFixes(bool value)
{
    assignBool(Setting::LearnFromFixes, m_learnFromFixes, value);
}

} // namespace scrivlet
