/*
 * Creates and owns the program's stores, keeps the pause and a few run-time flags, and decides
 * which text engine can run. The pause is an end date, kept in memory and in the defaults; a timer
 * and the wake-up signal both lead to checkPauseEnd(), which clears it once it has passed. Engine
 * questions are answered from the model and provider stores at the time of the call, and
 * enginesChanged tells listeners to ask again. A caller picks a choice with resolvedEngine() and
 * then builds it with makeEngine().
 */
#include "shell/AppState.h"

#include "core/UnicodeText.h"
#include "core/UserDefaults.h"
#include "engines/LlamaEngine.h"
#include "engines/LlamaRuntime.h"
#include "engines/LocalModelStore.h"
#include "engines/OnDeviceEngine.h"
#include "engines/ProviderStore.h"
#include "memory/HistoryStore.h"
#include "memory/MemorySemantics.h"
#include "memory/MemoryStore.h"
#include "memory/StatsStore.h"
#include "model/ActionStore.h"
#include "model/AppRulesStore.h"
#include "model/Preferences.h"
#include "model/WritingAction.h"
#include "platform/ApplicationDirectory.h"
#include "platform/Clock.h"
#include "platform/Desktop.h"
#include "platform/DesktopOpener.h"
#include "platform/SystemResources.h"
#include "platform/SystemSleep.h"
#include "shell/PermissionMonitor.h"
#include "shell/ShellAlert.h"
#include "shell/UpdateChecker.h"

#include <QCoroTask>

#include <algorithm>
#include <chrono>

namespace scrivlet {
namespace {

const QString pausedUntilKey = QStringLiteral("app.pausedUntil");

// The pause timer runs on the monotonic clock, which stands still while the computer sleeps and
// knows nothing of a wall clock set anew: it looks at the wall clock at least this often.
constexpr qint64 longestPauseTickMilliseconds = 60LL * 1000;

// Runs the load and forgets its outcome: a failed preload is retried by the next fix that needs
// the model.
QCoro::Task<> preloadIgnoringFailure(QString path, QString name)
{
    // Path and name are taken by value because the coroutine can still be running after
    // preloadModel() has returned and its locals are gone.
    co_await LlamaRuntime::shared().preload(std::move(path), std::move(name));
}

} // namespace

// The defaults and the clock are kept by reference and must outlive this object. Several locations
// may be left unset, and the program's standard object or file then takes their place, so a caller
// can swap in its own store files, catalogues or system services one by one.
AppState::AppState(UserDefaults& defaults, AppStateLocations locations, const Clock& clock,
    Accessibility& accessibility, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_clock(clock)
    , m_systemResources(locations.systemResources ? *locations.systemResources : SystemResources::system())
{
    m_pauseTimer.setSingleShot(true);
    // A coarse timer may fire a few seconds early; the end is looked for to the millisecond.
    m_pauseTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_pauseTimer, &QTimer::timeout, this, &AppState::checkPauseEnd);
    SystemSleep& sleep = locations.systemSleep ? *locations.systemSleep : SystemSleep::system();
    // The timer's clock stood still during sleep, so a pause that ran out meanwhile is ended on
    // waking and not up to a minute later.
    connect(&sleep, &SystemSleep::resumed, this, &AppState::checkPauseEnd);

    m_prefs = std::make_unique<Preferences>(defaults);
    m_actions = std::make_unique<ActionStore>(defaults);
    m_providers = std::make_unique<ProviderStore>(
        defaults, locations.keyFilePath, locations.providerCatalog.value_or(providerCatalog()));
    m_models = std::make_unique<LocalModelStore>(defaults, locations.modelsDirectory,
        locations.modelCatalog.value_or(LocalModelInfo::catalog()), nullptr, locations.sleepInhibitor,
        locations.systemResources);
    m_apps = std::make_unique<AppRulesStore>(
        defaults, locations.applications ? *locations.applications : ApplicationDirectory::standard());
    m_history
        = std::make_unique<HistoryStore>(locations.historyFilePath.value_or(HistoryStore::defaultFilePath()), clock);
    m_memory = std::make_unique<MemoryStore>(
        locations.memoryFilePath.value_or(MemoryStore::defaultFilePath()), locations.memorySemantics, clock);
    m_stats = std::make_unique<StatsStore>(defaults, clock);
    m_permissions = std::make_unique<PermissionMonitor>(accessibility, locations.accessibilitySettings);
    m_updates = std::make_unique<UpdateChecker>(clock,
        locations.updateAlerts ? *locations.updateAlerts : AlertPresenter::standard(),
        locations.updateOpener ? *locations.updateOpener : DesktopOpener::system(),
        locations.updateEndpoints ? locations.updateEndpoints
                                  : UpdateChecker::EndpointSource(&ServiceEndpoints::current));

    // What can run changes with the models on disk and the providers' settings and keys.
    for (const auto signal : {&LocalModelStore::statesChanged, &LocalModelStore::customModelsChanged})
        connect(m_models.get(), signal, this, &AppState::enginesChanged);
    for (const auto signal : {&ProviderStore::configsChanged, &ProviderStore::customIDsChanged,
             &ProviderStore::savedKeysChanged, &ProviderStore::reachableServersChanged})
        connect(m_providers.get(), signal, this, &AppState::enginesChanged);

    // This sets just the date; the timer is started by schedulePauseTimer() at the end of the
    // constructor.
    restorePause();
    // The runtime is shared by the whole process and counts in seconds: 5 minutes become 300.
    LlamaRuntime::shared().setKeepLoadedSeconds(double(m_prefs->keepModelLoadedMinutes()) * 60.0);
    m_history->prune(int(m_prefs->historyRetentionDays()));
    schedulePauseTimer();
}

AppState::~AppState() = default;

AppState& AppState::shared()
{
    // Built on the first call and never deleted, so references to it stay valid until the process
    // ends.
    static AppState* instance = [] {
        AppStateLocations locations;
        locations.memorySemantics = &MemorySemantics::shared();
        return new AppState(UserDefaults::standard(), locations, systemClock(), Desktop::system().accessibility);
    }();
    return *instance;
}

// --- Pause

void AppState::restorePause()
{
    // Anything but a future date (absent, another type, a past date) is left where it is.
    const std::optional<QDateTime> stored = m_defaults.date(pausedUntilKey);
    // Dates come back from the store in UTC; the pause is shown in local time.
    if (stored && *stored > m_clock.now())
        setPausedUntil(stored->toLocalTime());
}

// The one place that changes the pause. The member is updated first, so listeners to the signal
// already see the new value, but they run before it is stored. The signal needs a real change; the
// store and the callback are served on every call. The timer is left alone, so callers that start
// or end a pause must schedule or stop it themselves.
void AppState::setPausedUntil(std::optional<QDateTime> until)
{
    const bool changed = until != m_pausedUntil;
    m_pausedUntil = std::move(until);
    if (changed)
        emit pausedUntilChanged();
    // Written on every assignment, to the store this state was made with.
    if (m_pausedUntil)
        m_defaults.setDate(pausedUntilKey, *m_pausedUntil);
    else
        m_defaults.remove(pausedUntilKey);
    if (m_onPauseChange)
        m_onPauseChange();
}

bool AppState::isPaused() const
{
    // Compared with the clock on each call, so a pause counts as over at its end even if the timer
    // has not cleared the date yet.
    return isPausedAt(m_pausedUntil, m_clock.now());
}

bool AppState::isPausedAt(const std::optional<QDateTime>& until, const QDateTime& now)
{
    // The end itself is outside the pause: a pause until 08:00 is over at 08:00 exactly.
    return until && *until > now;
}

void AppState::resume()
{
    setPausedUntil(std::nullopt);
    m_pauseTimer.stop();
}

void AppState::pauseForAnHour()
{
    setPausedUntil(m_clock.now().addSecs(3600));
    schedulePauseTimer();
}

void AppState::pauseUntilTomorrowMorning()
{
    // 08:00 on the clock of the next calendar day. (Adding a day's seconds instead would land on
    // 07:00 or 09:00 across a daylight-saving change, and just after midnight on the night the
    // clocks go back it would stay on the same day.)
    const QDate tomorrow = m_clock.now().toLocalTime().date().addDays(1);
    // Chosen at 00:30 on a Tuesday, the pause lasts until 08:00 on Wednesday, as the next calendar
    // day counts and not the next morning.
    setPausedUntil(QDateTime(tomorrow, QTime(8, 0)));
    schedulePauseTimer();
}

void AppState::schedulePauseTimer()
{
    m_pauseTimer.stop();
    if (!isPaused())
        return;
    const qint64 remaining = m_clock.now().msecsTo(*m_pausedUntil);
    // With 90 minutes left the timer waits 60,000 ms and checkPauseEnd() starts it again; with 20
    // seconds left it waits 20,000 ms. The lower bound of 1 covers the clock reaching the end
    // between the isPaused() test and this reading, when the remainder could be zero or negative.
    m_pauseTimer.start(std::chrono::milliseconds(std::clamp<qint64>(remaining, 1, longestPauseTickMilliseconds)));
}

void AppState::checkPauseEnd()
{
    // The wake-up signal comes whether or not there is a pause. Returning here keeps it from
    // writing to the store and calling the callback for nothing.
    if (!m_pausedUntil)
        return;
    // Still paused after a tick or a wake-up, so the wait is measured anew from the wall clock.
    // That way a clock set forward ends the pause within a minute, and one set back prolongs it.
    if (isPaused()) {
        schedulePauseTimer();
        return;
    }
    m_pauseTimer.stop();
    setPausedUntil(std::nullopt);
}

// --- Run-time flags

void AppState::setWorking(bool working)
{
    if (working == m_working)
        return;
    m_working = working;
    emit workingChanged(working);
}

void AppState::setPracticeFixCount(int count)
{
    if (count == m_practiceFixCount)
        return;
    m_practiceFixCount = count;
    emit practiceFixCountChanged(count);
}

// --- Engines

bool AppState::isUsable(const EngineChoice& choice) const
{
    switch (choice.kind()) {
    case EngineChoice::Kind::Local:
        return m_models->state(choice.modelID()).kind == LocalModelStore::State::Kind::Downloaded;
    case EngineChoice::Kind::OnDevice:
        return OnDeviceEngine::availability() == 0;
    case EngineChoice::Kind::Provider:
        // Both are needed: the choice's id must have a definition, and that provider must be
        // ready.
        return m_providers->definition(choice.providerID()) && m_providers->isReady(choice.providerID());
    }
    return false;
}

std::optional<EngineChoice> AppState::resolvedEngine(const WritingAction* action) const
{
    // An action's own engine wins only while it is usable; otherwise the default engine is tried
    // without any notice to the caller. With a null action the default is the only candidate, and
    // none is returned when that cannot run either.
    if (action && action->engine && isUsable(*action->engine))
        return action->engine;
    const std::optional<EngineChoice>& fallback = m_prefs->defaultEngine();
    if (fallback && isUsable(*fallback))
        return fallback;
    return std::nullopt;
}

Expected<std::unique_ptr<TextEngine>, EngineError> AppState::makeEngine(const EngineChoice& choice)
{
    switch (choice.kind()) {
    case EngineChoice::Kind::Local: {
        const std::optional<LocalModelInfo> model = m_models->model(choice.modelID());
        const std::optional<QString> path = m_models->path(choice.modelID());
        // Without a known model there is no name to show, so the error uses a general phrase; the
        // next check can name the model.
        if (!model || !path)
            return EngineError::modelNotDownloaded(QStringLiteral("This model"));
        if (m_models->state(choice.modelID()).kind != LocalModelStore::State::Kind::Downloaded)
            return EngineError::modelNotDownloaded(model->name);
        return std::unique_ptr<TextEngine>(std::make_unique<LlamaEngine>(*path, model->name));
    }
    case EngineChoice::Kind::OnDevice:
        // Made without asking for availability, unlike the local case; isUsable() is where that is
        // asked.
        return std::unique_ptr<TextEngine>(std::make_unique<OnDeviceEngine>());
    case EngineChoice::Kind::Provider:
        return m_providers->makeEngine(choice.providerID(), choice.model());
    }
    return EngineError::modelNotDownloaded(QStringLiteral("This model"));
}

QList<EngineChoice> AppState::availableEngines() const
{
    // The order is fixed: downloaded models first, then the on-device engine, then the ready
    // providers in the order of their store.
    QList<EngineChoice> choices;
    for (const LocalModelInfo& model : m_models->downloadedModels())
        choices.append(EngineChoice::local(model.id));
    if (OnDeviceEngine::availability() == 0)
        choices.append(EngineChoice::onDevice());
    for (const ProviderDefinition& definition : m_providers->allDefinitions()) {
        if (m_providers->isReady(definition.id))
            choices.append(EngineChoice::provider(definition.id, QString()));
    }
    return choices;
}

void AppState::preloadModel()
{
    const std::optional<EngineChoice>& choice = m_prefs->defaultEngine();
    // Only a local default engine is loaded ahead; engines set on single actions are not looked
    // at.
    if (!choice || !choice->isLocal() || !isUsable(*choice))
        return;
    const std::optional<LocalModelInfo> model = m_models->model(choice->modelID());
    const std::optional<QString> path = m_models->path(choice->modelID());
    if (!model || !path)
        return;
    // The returned task is dropped on purpose: a QCoro task starts at once and goes on without its
    // handle, so this call does not wait for the load.
    preloadIgnoringFailure(*path, model->name);
}

} // namespace scrivlet
