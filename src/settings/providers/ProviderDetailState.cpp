/*
 * Holds the logic behind one provider's detail column: it derives what to show from the stores and
 * writes edits back to them. Settings are changed by copying the provider's config, altering
 * fields and handing the copy to the store, while drafts, listed models and test results stay in
 * this object and are announced through changed(). Network work runs in two coroutines that write
 * to the store first and then to the detail, each only if it still exists. A running count and a
 * cancel token keep overlapping listings apart, and the test state blocks a second test while one
 * runs.
 */
#include "settings/providers/ProviderDetailState.h"

#include "engines/ProviderStore.h"
#include "model/ActionStore.h"
#include "model/Preferences.h"
#include "model/WritingAction.h"
#include "settings/providers/ConnectionTest.h"
#include "settings/providers/MaskedKey.h"
#include "shell/AppState.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QPointer>

#include <algorithm>

namespace scrivlet {

namespace {

const QString openRouterID = QStringLiteral("openrouter");

// Spaces and tabs only: a search never holds a line break worth keeping, nor loses one.
QString trimmedOfSpacesAndTabs(const QString& text)
{
    // The kept text is the half-open range from start to end. For a space, a tab, "abc" and a
    // space, start becomes 2 and end 5, so mid(2, 3) gives "abc". In an all-blank text start
    // reaches end, the second loop does not run and the result is empty.
    qsizetype start = 0;
    qsizetype end = text.size();
    const auto blank = [](QChar character) { return character == QLatin1Char(' ') || character == QLatin1Char('\t'); };
    while (start < end && blank(text.at(start)))
        ++start;
    while (end > start && blank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

bool isCancellation(const StreamFailure& failure)
{
    return std::holds_alternative<StreamCancelled>(failure);
}

} // namespace

// The listing and the test as coroutines of their own: they hold the detail and the store by
// weak pointers, so either may go away while the network works.
struct ProviderDetailTasks
{
    // The parameters are taken by value because the coroutine outlives the call that starts it.
    // References to the caller's locals would dangle after the first co_await.
    static QCoro::Task<> listing(QPointer<ProviderDetailState> detail, QPointer<ProviderStore> store,
        ProviderDefinition definition, QString baseUrl, std::optional<QString> key, bool quiet, CancelToken token)
    {
        ListingProvider provider(
            definition.id, definition.name, definition.style == APIStyle::Anthropic, definition.isLocalServer);
        const Expected<QList<RemoteModel>, StreamFailure> listed = co_await fetchModels(provider, baseUrl, key, token);
        // The token is checked even when models arrived: a newer listing may have cancelled this
        // one, and its late answer must not replace newer results.
        const bool cancelled = token.isCancelled() || (!listed && isCancellation(listed.error()));
        if (!cancelled && store) {
            if (listed) {
                if (definition.isLocalServer) {
                    store->setReachable(definition.id, true);
                    ProviderConfig config = store->config(definition.id);
                    const QList<RemoteModel>& models = *listed;
                    const bool defaultListed = std::any_of(models.cbegin(), models.cend(),
                        [&](const RemoteModel& model) { return model.id == definition.defaultModel; });
                    // A model is chosen only when none is configured and the server does not list
                    // the default one. With an empty setting, default "c" and listed models "a"
                    // and "b", "a" is stored; had "c" been listed, the setting would stay empty.
                    if (config.model.isEmpty() && !models.isEmpty() && !defaultListed) {
                        config.model = models.first().id;
                        store->update(config);
                    }
                }
            } else if (definition.isLocalServer) {
                // Any failure other than a cancellation counts as the local server not answering.
                store->setReachable(definition.id, false);
            }
        }
        // The store was updated above, so a closed detail loses only the display state below.
        if (!detail)
            co_return;
        // Runs for cancelled listings too, to balance the increment in loadModels. If a second
        // listing starts during the first, the count goes to 2, the cancelled one takes it to 1,
        // and loading ends when the second brings it to 0.
        --detail->m_loadingModels;
        if (!cancelled) {
            if (listed) {
                detail->m_remoteModels = *listed;
                detail->m_modelsError.reset();
            } else if (!quiet) {
                // A quiet failure leaves both the earlier error and the earlier models as they
                // were.
                detail->m_modelsError = userMessage(listed.error());
            }
        }
        emit detail->changed();
    }

    // The coroutine owns the engine, which keeps it alive until complete() has finished, even if
    // the detail is closed meanwhile.
    static QCoro::Task<> test(QPointer<ProviderDetailState> detail, QPointer<ProviderStore> store,
        std::unique_ptr<TextEngine> engine, QString providerID, bool isLocalServer)
    {
        QElapsedTimer timer;
        timer.start();
        const GenerationRequest request = ConnectionTest::request();
        const Expected<QString, StreamFailure> reply = co_await engine->complete(request, CancelToken());
        // Nanoseconds to seconds: 1500000000 becomes 1.5.
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        if (!reply) {
            if (detail)
                detail->setTestState({ProviderDetailState::TestState::Kind::Failure, userMessage(reply.error())});
            co_return;
        }
        if (store) {
            // The config is read after the wait, not before, so settings edited during the test
            // are not overwritten with old values.
            ProviderConfig config = store->config(providerID);
            config.lastVerified = QDateTime::currentDateTimeUtc();
            store->update(config);
            if (isLocalServer)
                store->setReachable(providerID, true);
        }
        if (detail)
            detail->setTestState(
                {ProviderDetailState::TestState::Kind::Success, ConnectionTest::successText(seconds, *reply)});
    }
};

// m_initial is looked up with m_id because providerID has already been moved from. This relies on
// m_id being declared before m_initial.
ProviderDetailState::ProviderDetailState(AppState& state, QString providerID, QObject* parent)
    : QObject(parent)
    , m_state(state)
    , m_id(std::move(providerID))
    , m_initial(state.providers().definition(m_id).value_or(ProviderDefinition {}))
{ }

ProviderDetailState::~ProviderDetailState() = default;

std::optional<ProviderDefinition> ProviderDetailState::definition() const
{
    return m_state.providers().definition(m_id);
}

bool ProviderDetailState::isCustom() const
{
    // The ID prefix alone marks a user-added API, so the answer holds even after the provider is
    // removed from the store.
    return m_id.startsWith(QLatin1String("custom-"));
}

bool ProviderDetailState::isLocalServer() const
{
    return m_initial.isLocalServer;
}

bool ProviderDetailState::isDefault() const
{
    const std::optional<EngineChoice>& choice = m_state.prefs().defaultEngine();
    return choice && choice->isProvider() && choice->providerID() == m_id;
}

bool ProviderDetailState::isConfigured() const
{
    // The key counts only when it is required. Address and model come from the store's baseURL()
    // and model(), not from the raw config fields that the edit fields show.
    const ProviderStore& providers = m_state.providers();
    return (m_initial.keyRequirement != ProviderDefinition::KeyRequirement::Required
               || providers.savedKeys().contains(m_id))
        && !providers.baseURL(m_id).isEmpty() && !providers.model(m_id).isEmpty();
}

bool ProviderDetailState::hasSavedKey() const
{
    return m_state.providers().savedKeys().contains(m_id);
}

std::optional<ProviderBadge> ProviderDetailState::badge() const
{
    const ProviderStore& providers = m_state.providers();
    return providerBadge({
        .isDefault = isDefault(),
        .testSucceeded = m_testState.kind == TestState::Kind::Success,
        .isLocalServer = m_initial.isLocalServer,
        .keySaved = hasSavedKey(),
        .verified = providers.config(m_id).lastVerified.has_value(),
        .keyRequirement = m_initial.keyRequirement,
        .reachable = providers.reachableServers().contains(m_id),
    });
}

QString ProviderDetailState::hostLabel() const
{
    // Once the provider is removed, the definition from when the detail opened stands in.
    return definition().value_or(m_initial).hostLabel(m_state.providers().config(m_id));
}

QString ProviderDetailState::maskedSavedKey() const
{
    ProviderStore& providers = m_state.providers();
    // The legacy key is tried only when the normal lookup finds nothing.
    std::optional<QString> key = providers.keys().value(m_id);
    if (!key)
        key = providers.migrateLegacyKey(m_id);
    if (!key)
        return QString(8, QChar(0x2022));
    return maskedKey(*key);
}

bool ProviderDetailState::canSaveKey() const
{
    return !m_keyDraft.trimmed().isEmpty();
}

void ProviderDetailState::setKeyDraft(const QString& text)
{
    // Setting the same text again emits nothing, which spares a redraw.
    if (m_keyDraft == text)
        return;
    m_keyDraft = text;
    emit changed();
}

void ProviderDetailState::beginKeyChange()
{
    m_keyDraft.clear();
    m_editingKey = true;
    emit changed();
}

void ProviderDetailState::cancelKeyChange()
{
    m_editingKey = false;
    m_keyDraft.clear();
    emit changed();
}

void ProviderDetailState::saveKey()
{
    const QString trimmed = m_keyDraft.trimmed();
    if (trimmed.isEmpty())
        return;
    ProviderStore& providers = m_state.providers();
    // On failure the draft and the editing mode are kept, so the user can try again without
    // retyping the key.
    if (const std::optional<SecretStoreError> error = providers.setKey(trimmed, m_id)) {
        m_keyError = error->message;
        emit changed();
        return;
    }
    m_keyDraft.clear();
    m_editingKey = false;
    m_keyError.reset();
    ProviderConfig config = providers.config(m_id);
    // The date vouched for the previous key, and the new one has not been tested.
    config.lastVerified.reset();
    providers.update(config);
    // An existing default is left alone; this provider takes the place only when there is none and
    // the store calls it ready.
    if (!m_state.prefs().defaultEngine() && providers.isReady(m_id))
        m_state.prefs().setDefaultEngine(EngineChoice::provider(m_id, QString()));
    emit changed();
    // Quiet, so a failed listing after a successful save does not set m_modelsError.
    loadModels(true);
}

void ProviderDetailState::removeKey()
{
    ProviderStore& providers = m_state.providers();
    if (const std::optional<SecretStoreError> error = providers.removeKey(m_id)) {
        m_keyError = error->message;
        emit changed();
        return;
    }
    // A leftover success would keep the badge at "Connected", since that check comes before the
    // one for a saved key.
    m_testState = {};
    ProviderConfig config = providers.config(m_id);
    config.lastVerified.reset();
    providers.update(config);
    emit changed();
}

QString ProviderDetailState::customName() const
{
    return m_state.providers().config(m_id).customName;
}

void ProviderDetailState::setCustomName(const QString& name)
{
    ProviderConfig config = m_state.providers().config(m_id);
    config.customName = name;
    m_state.providers().update(config);
}

QString ProviderDetailState::configuredBaseURL() const
{
    return m_state.providers().config(m_id).baseURL;
}

bool ProviderDetailState::showsReset() const
{
    // A reset needs both a built-in address to return to and a stored one to clear.
    return !m_initial.defaultBaseURL.isEmpty() && !configuredBaseURL().isEmpty();
}

void ProviderDetailState::setBaseURL(const QString& text)
{
    ProviderConfig config = m_state.providers().config(m_id);
    config.baseURL = text;
    // The earlier test was made against another address.
    config.lastVerified.reset();
    m_state.providers().update(config);
}

void ProviderDetailState::resetBaseURL()
{
    ProviderConfig config = m_state.providers().config(m_id);
    // An empty address means no override, so showsReset turns false.
    config.baseURL.clear();
    m_state.providers().update(config);
}

QString ProviderDetailState::configuredModel() const
{
    return m_state.providers().config(m_id).model;
}

std::optional<QString> ProviderDetailState::configuredModelName() const
{
    return m_state.providers().config(m_id).modelName;
}

QString ProviderDetailState::selectedModel() const
{
    return m_state.providers().model(m_id);
}

void ProviderDetailState::setModelText(const QString& text)
{
    ProviderConfig config = m_state.providers().config(m_id);
    config.model = text;
    // The stored name belonged to the model picked before and might not fit the typed ID.
    config.modelName.reset();
    m_state.providers().update(config);
}

void ProviderDetailState::pickModel(const RemoteModel& model)
{
    ProviderConfig config = m_state.providers().config(m_id);
    config.model = model.id;
    // May be empty when the listing gave no name, which also clears the name of the model picked
    // before.
    config.modelName = model.name;
    config.lastVerified.reset();
    m_state.providers().update(config);
}

void ProviderDetailState::toggleBrowser()
{
    m_showBrowser = !m_showBrowser;
    emit changed();
    // Opening the browser fetches only when nothing is listed yet. It is not quiet, so a failure
    // here shows its message.
    if (m_showBrowser && m_remoteModels.isEmpty())
        loadModels(false);
}

void ProviderDetailState::setModelSearch(const QString& text)
{
    if (m_modelSearch == text)
        return;
    m_modelSearch = text;
    emit changed();
}

QList<RemoteModel> ProviderDetailState::filteredModels() const
{
    QList<RemoteModel> source = m_remoteModels;
    if (source.isEmpty()) {
        // Suggested models carry only an ID, so a search can match them by that alone.
        for (const QString& id : m_initial.suggestedModels)
            source.append(RemoteModel {.id = id});
    }
    // Query, ID and name are all lowercased, so " Mini" finds "abc-MINI". A search of blanks alone
    // returns the whole list.
    const QString query = trimmedOfSpacesAndTabs(m_modelSearch).toLower();
    if (query.isEmpty())
        return source;
    QList<RemoteModel> matches;
    for (const RemoteModel& model : std::as_const(source)) {
        if (model.id.toLower().contains(query) || (model.name && model.name->toLower().contains(query)))
            matches.append(model);
    }
    return matches;
}

void ProviderDetailState::loadModels(bool quiet)
{
    ProviderStore& providers = m_state.providers();
    const std::optional<ProviderDefinition> known = definition();
    if (!known)
        return;
    // Stays empty when no key is saved, and the listing is then made without one.
    std::optional<QString> key;
    if (providers.savedKeys().contains(m_id)) {
        key = providers.keys().value(m_id);
        if (!key)
            key = providers.migrateLegacyKey(m_id);
    }
    // The old token is cancelled before it is replaced. Reusing it would make the new listing
    // count as cancelled from the start.
    m_listing.cancel();
    m_listing = CancelToken();
    // Counted before the coroutine starts, since that is what takes it down again.
    ++m_loadingModels;
    emit changed();
    ProviderDetailTasks::listing(QPointer<ProviderDetailState>(this), QPointer<ProviderStore>(&providers), *known,
        providers.baseURL(m_id), key, quiet, m_listing);
}

void ProviderDetailState::appear()
{
    if (!m_remoteModels.isEmpty())
        return;
    // This one ID is listed even without a saved key, whatever its key requirement says.
    if (hasSavedKey() || m_initial.keyRequirement != ProviderDefinition::KeyRequirement::Required
        || m_id == openRouterID)
        loadModels(true);
}

void ProviderDetailState::setTestState(TestState state)
{
    if (m_testState == state)
        return;
    m_testState = std::move(state);
    emit changed();
}

void ProviderDetailState::runTest()
{
    // Only one test runs at a time, and an incomplete setup leaves the shown result untouched.
    if (m_testState.kind == TestState::Kind::Running || !isConfigured())
        return;
    Expected<std::unique_ptr<TextEngine>, EngineError> made = m_state.providers().makeEngine(m_id);
    // An engine that cannot be made is reported as a failed test, without any request being sent.
    if (!made) {
        setTestState({TestState::Kind::Failure, made.error().message()});
        return;
    }
    // Set before the coroutine starts: its result must replace Running, not be overwritten by it.
    setTestState({TestState::Kind::Running, QString()});
    ProviderDetailTasks::test(QPointer<ProviderDetailState>(this), QPointer<ProviderStore>(&m_state.providers()),
        std::move(made).value(), m_id, m_initial.isLocalServer);
}

void ProviderDetailState::useAsDefault()
{
    m_state.prefs().setDefaultEngine(EngineChoice::provider(m_id, QString()));
}

bool ProviderDetailState::usesProvider(const WritingAction& action, const QString& providerID)
{
    // An action without an engine of its own gives false, even if this provider is the default.
    return action.engine && action.engine->isProvider() && action.engine->providerID() == providerID;
}

void ProviderDetailState::setAction(const WritingAction& action, bool wasOn)
{
    // The given action is const, so a copy is changed and the store is updated with it.
    WritingAction copy = action;
    if (wasOn)
        copy.engine = std::nullopt;
    else
        copy.engine = EngineChoice::provider(m_id, QString());
    m_state.actions().update(copy);
}

} // namespace scrivlet
