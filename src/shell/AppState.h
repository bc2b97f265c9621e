#pragma once

#include "core/Expected.h"
#include "engines/EngineDescription.h"
#include "model/EngineChoice.h"
#include "model/EngineError.h"
#include "model/TextEngine.h"
#include "shell/AppStateLocations.h"
#include "shell/ShortcutRecording.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

namespace scrivlet {

class Accessibility;
class ActionStore;
class AppRulesStore;
class Clock;
class HistoryStore;
class LocalModelStore;
class MemoryStore;
class PermissionMonitor;
class Preferences;
class ProviderStore;
class StatsStore;
class SystemResources;
class UpdateChecker;
class UserDefaults;
struct WritingAction;

// The one root object of the running program: it owns every store for the life of the process,
// holds the pause and two run-time flags, and turns engine choices into engines. Main thread only.
//
// Paused means pausedUntil() is set and later than now (isPausedAt); a past date left there counts
// as running. The pause ends by the wall clock: its timer looks at the clock at least once a
// minute and again when the computer wakes from suspend (monotonic timers stand still meanwhile).
class AppState : public QObject
{
    Q_OBJECT

public:
    // The stores on `defaults` and at `locations`; the pause stored in `defaults` is restored.
    AppState(UserDefaults& defaults, AppStateLocations locations, const Clock& clock, Accessibility& accessibility,
        QObject* parent = nullptr);
    ~AppState() override;

    // The program's one state (standard defaults, the product's folders, the system clock and
    // accessibility), made on first use after the QApplication and never destroyed.
    static AppState& shared();

    Preferences& prefs() { return *m_prefs; }
    ActionStore& actions() { return *m_actions; }
    ProviderStore& providers() { return *m_providers; }
    LocalModelStore& models() { return *m_models; }
    AppRulesStore& apps() { return *m_apps; }
    HistoryStore& history() { return *m_history; }
    MemoryStore& memory() { return *m_memory; }
    StatsStore& stats() { return *m_stats; }
    PermissionMonitor& permissions() { return *m_permissions; }
    ShortcutRecording& shortcutRecording() { return m_shortcutRecording; }
    // New versions; its alerts, link and endpoints are the locations' (else the program's).
    UpdateChecker& updates() { return *m_updates; }
    const Preferences& prefs() const { return *m_prefs; }
    const ProviderStore& providers() const { return *m_providers; }
    const LocalModelStore& models() const { return *m_models; }
    // The computer's memory and free disk space, as the stores were given them.
    SystemResources& systemResources() const { return m_systemResources; }
    // The clock the stores date their entries by; views tell ages against it.
    const Clock& clock() const { return m_clock; }

    // --- Pause

    const std::optional<QDateTime>& pausedUntil() const { return m_pausedUntil; }
    // Stores the date (observers hear of a real change only), writes it under "app.pausedUntil"
    // (removes the key for none) and calls the pause callback — the last two on every call.
    void setPausedUntil(std::optional<QDateTime> until);
    bool isPaused() const;
    // The one test of "paused" that the shortcuts, the tray icon and the menu share.
    static bool isPausedAt(const std::optional<QDateTime>& until, const QDateTime& now);
    // Called after every assignment of pausedUntil (the launch wires the shortcut registration).
    void setOnPauseChange(std::function<void()> onPauseChange) { m_onPauseChange = std::move(onPauseChange); }

    void resume();
    void pauseForAnHour();
    // Until 08:00 of the next calendar day (local time).
    void pauseUntilTomorrowMorning();
    // Arms the timer that ends the pause at pausedUntil; disarms it when not paused.
    void schedulePauseTimer();
    // Ends a pause whose end has passed by the wall clock (clears pausedUntil), else re-arms the
    // timer. The timer's ticks, a wake from suspend and the tray menu's opening call it.
    void checkPauseEnd();

    // --- Run-time flags (not stored)

    // True while a fix is being produced.
    bool isWorking() const { return m_working; }
    void setWorking(bool working);
    // Fixes put back into this program's own windows since launch.
    int practiceFixCount() const { return m_practiceFixCount; }
    void setPracticeFixCount(int count);

    // --- Engines

    // Whether the choice can run now: a downloaded local model, an available on-device model, a
    // ready provider (whatever model the choice names).
    bool isUsable(const EngineChoice& choice) const;
    // The action's own engine when usable, else the default engine when usable, else none.
    std::optional<EngineChoice> resolvedEngine(const WritingAction* action) const;
    EngineDescription describe(const EngineChoice& choice) const;
    // Fails with modelNotDownloaded for a local model that is not downloaded (its name, or "This
    // model" when unknown), and with the provider store's errors for a provider.
    Expected<std::unique_ptr<TextEngine>, EngineError> makeEngine(const EngineChoice& choice);
    // The choices that can run now: downloaded local models, the on-device model, then every ready
    // provider with its configured model (an empty model).
    QList<EngineChoice> availableEngines() const;
    // Starts loading the default local model in the background; a failure is ignored.
    void preloadModel();

signals:
    void pausedUntilChanged();
    // What availableEngines(), isUsable() or describe() answer may have changed: a model was
    // downloaded, added or removed, or a provider's settings, key or reachability changed.
    void enginesChanged();
    void workingChanged(bool working);
    void practiceFixCountChanged(int count);

private:
    void restorePause();

    UserDefaults& m_defaults;
    const Clock& m_clock;
    SystemResources& m_systemResources;
    std::unique_ptr<Preferences> m_prefs;
    std::unique_ptr<ActionStore> m_actions;
    std::unique_ptr<ProviderStore> m_providers;
    std::unique_ptr<LocalModelStore> m_models;
    std::unique_ptr<AppRulesStore> m_apps;
    std::unique_ptr<HistoryStore> m_history;
    std::unique_ptr<MemoryStore> m_memory;
    std::unique_ptr<StatsStore> m_stats;
    std::unique_ptr<PermissionMonitor> m_permissions;
    ShortcutRecording m_shortcutRecording;
    std::unique_ptr<UpdateChecker> m_updates;

    std::optional<QDateTime> m_pausedUntil;
    bool m_working = false;
    int m_practiceFixCount = 0;
    std::function<void()> m_onPauseChange;
    QTimer m_pauseTimer;
};

} // namespace scrivlet
