#include "shell/EngineReconciliation.h"

#include "engines/LocalModelStore.h"
#include "model/ActionStore.h"
#include "model/Preferences.h"
#include "shell/AppState.h"

namespace scrivlet {

namespace {

bool isDownloaded(const LocalModelStore& models, const QString& id)
{
    return models.state(id).kind == LocalModelStore::State::Kind::Downloaded;
}

} // namespace

void reconcileEngines(AppState& state)
{
    Preferences& prefs = state.prefs();
    const LocalModelStore& models = state.models();

    const std::optional<EngineChoice> current = prefs.defaultEngine();
    if (current && current->isLocal() && !isDownloaded(models, current->modelID())) {
        const QList<EngineChoice> available = state.availableEngines();
        prefs.setDefaultEngine(available.isEmpty() ? std::nullopt : std::optional(available.first()));
    }

    QList<WritingAction> actions = state.actions().actions();
    bool changed = false;
    for (WritingAction& action : actions) {
        if (action.engine && action.engine->isLocal() && !isDownloaded(models, action.engine->modelID())) {
            action.engine.reset();
            changed = true;
        }
    }
    if (changed) {
        state.actions().setActions(actions);
        state.actions().save(true);
    }

    const QList<LocalModelInfo> downloaded = models.downloadedModels();
    if (!prefs.defaultEngine() && !downloaded.isEmpty()) {
        prefs.setDefaultEngine(EngineChoice::local(downloaded.first().id));
        // A finished download is loaded as at launch; a file the user just added is not: one click
        // must not read gigabytes into memory before the first fix asks for them.
        if (prefs.loadModelAtLaunch() && !downloaded.first().isCustom)
            state.preloadModel();
    }
}

} // namespace scrivlet
