#pragma once

#include "model/EngineChoice.h"
#include "model/KeyCombo.h"
#include "model/PreferenceChoices.h"

#include <QDateTime>
#include <QObject>

#include <optional>

namespace scrivlet {

class UserDefaults;

// The nineteen single-value settings, each under its own dotted key. Read once, at construction
// (which writes nothing: absent keys keep meaning "the default"); from then on this store is the
// only reader and writer of those keys.
//
// Every assignment writes its key, also when the value is unchanged. Only a real change tells
// observers: `aboutToChange` before the new value is stored, `changed` after it is stored and
// written. Work that reacts to a change (re-registering shortcuts, applying the appearance) runs
// on a later turn of the event loop and reads the values then.
class Preferences : public QObject
{
    Q_OBJECT

public:
    enum class Setting {
        HasCompletedOnboarding,
        DefaultEngine,
        ReplaceMode,
        KeepLanguage,
        EmptySelection,
        InsertMethod,
        PlaySound,
        ShowConfirmation,
        ShowInTaskbar,
        PaletteShortcut,
        CheckForUpdates,
        LastUpdateCheck,
        HistoryRetentionDays,
        KeepModelLoadedMinutes,
        LoadModelAtLaunch,
        AppearanceMode,
        ThemeID,
        UseMemory,
        LearnFromFixes,
    };
    Q_ENUM(Setting)

    // The settings key of a setting ("fix.replaceMode").
    static QString storageKey(Setting setting);
    // Ctrl+Alt+Space: the palette's shortcut until the user changes or switches it off; also what
    // "Reset to Defaults" assigns.
    static KeyCombo defaultPaletteShortcut();

    explicit Preferences(UserDefaults& defaults, QObject* parent = nullptr);

    bool hasCompletedOnboarding() const { return m_hasCompletedOnboarding; }
    void setHasCompletedOnboarding(bool value);
    // Where actions without an engine of their own run; none = no model set up.
    const std::optional<EngineChoice>& defaultEngine() const { return m_defaultEngine; }
    void setDefaultEngine(const std::optional<EngineChoice>& value);
    ReplaceMode replaceMode() const { return m_replaceMode; }
    void setReplaceMode(ReplaceMode value);
    // Prompts carry the rule to keep the text's language.
    bool keepLanguage() const { return m_keepLanguage; }
    void setKeepLanguage(bool value);
    EmptySelectionBehavior emptySelection() const { return m_emptySelection; }
    void setEmptySelection(EmptySelectionBehavior value);
    InsertMethod insertMethod() const { return m_insertMethod; }
    void setInsertMethod(InsertMethod value);
    bool playSound() const { return m_playSound; }
    void setPlaySound(bool value);
    bool showConfirmation() const { return m_showConfirmation; }
    void setShowConfirmation(bool value);
    // The settings windows appear in the taskbar.
    bool showInTaskbar() const { return m_showInTaskbar; }
    void setShowInTaskbar(bool value);
    // None = switched off (stored as empty data, so that it stays off after a restart).
    const std::optional<KeyCombo>& paletteShortcut() const { return m_paletteShortcut; }
    void setPaletteShortcut(const std::optional<KeyCombo>& value);
    bool checkForUpdates() const { return m_checkForUpdates; }
    void setCheckForUpdates(bool value);
    const std::optional<QDateTime>& lastUpdateCheck() const { return m_lastUpdateCheck; }
    void setLastUpdateCheck(const std::optional<QDateTime>& value);
    // Below 1 no fix is recorded; no range is enforced here.
    qint64 historyRetentionDays() const { return m_historyRetentionDays; }
    void setHistoryRetentionDays(qint64 value);
    qint64 keepModelLoadedMinutes() const { return m_keepModelLoadedMinutes; }
    void setKeepModelLoadedMinutes(qint64 value);
    bool loadModelAtLaunch() const { return m_loadModelAtLaunch; }
    void setLoadModelAtLaunch(bool value);
    AppearanceMode appearanceMode() const { return m_appearanceMode; }
    void setAppearanceMode(AppearanceMode value);
    // A palette id; one no palette has is kept as it is (the theme falls back).
    const QString& themeID() const { return m_themeID; }
    void setThemeID(const QString& value);
    bool useMemory() const { return m_useMemory; }
    void setUseMemory(bool value);
    bool learnFromFixes() const { return m_learnFromFixes; }
    void setLearnFromFixes(bool value);

    // The engine choice stored as JSON data under `key`; none when absent, not data, or unreadable.
    std::optional<EngineChoice> decodeEngine(const QString& key) const;
    // Writes the choice as JSON data; none, or a choice that cannot be encoded, removes the key.
    void storeEngine(const std::optional<EngineChoice>& choice, const QString& key);

signals:
    void aboutToChange(Preferences::Setting setting);
    void changed(Preferences::Setting setting);

private:
    void load();
    std::optional<KeyCombo> readPaletteShortcut() const;
    template <typename Value, typename Write>
    void assign(Setting setting, Value& field, const Value& value, Write write);
    void assignBool(Setting setting, bool& field, bool value);
    void assignInteger(Setting setting, qint64& field, qint64 value);
    template <typename Choice> void assignChoice(Setting setting, Choice& field, Choice value);

    UserDefaults& m_defaults;
    bool m_hasCompletedOnboarding = false;
    std::optional<EngineChoice> m_defaultEngine;
    ReplaceMode m_replaceMode = ReplaceMode::Preview;
    bool m_keepLanguage = true;
    EmptySelectionBehavior m_emptySelection = EmptySelectionBehavior::WholeField;
    InsertMethod m_insertMethod = InsertMethod::Paste;
    bool m_playSound = false;
    bool m_showConfirmation = true;
    bool m_showInTaskbar = false;
    std::optional<KeyCombo> m_paletteShortcut;
    bool m_checkForUpdates = true;
    std::optional<QDateTime> m_lastUpdateCheck;
    qint64 m_historyRetentionDays = 7;
    qint64 m_keepModelLoadedMinutes = 15;
    bool m_loadModelAtLaunch = true;
    AppearanceMode m_appearanceMode = AppearanceMode::System;
    QString m_themeID;
    bool m_useMemory = true;
    bool m_learnFromFixes = false;
};

} // namespace scrivlet
