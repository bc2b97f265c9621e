#pragma once

#include "engines/LlamaReplyChannel.h"
#include "engines/LlamaWorkQueue.h"
#include "model/EngineError.h"
#include "model/GenerationRequest.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>

namespace scrivlet {

class LlamaLoadedModel;

// The one llama.cpp runtime of the process. It owns at most one loaded model, does every load,
// unload and generation as one job on a worker thread of its own (so llama.cpp is only ever used
// by one job at a time), keeps the model loaded for `keepLoadedSeconds` after its last use, and
// emits didChange() on the main thread after every change of the loaded model.
class LlamaRuntime : public QObject
{
    Q_OBJECT

public:
    // The program's runtime, created on first use (from the main thread) and never released.
    static LlamaRuntime& shared();

    // A runtime of its own; the program uses shared(). Create it on the main thread.
    explicit LlamaRuntime(QObject* parent = nullptr);
    ~LlamaRuntime() override;

    // Seconds the model stays loaded after its last use; 0 or less keeps it until it is unloaded.
    // Any thread.
    double keepLoadedSeconds() const;
    void setKeepLoadedSeconds(double seconds);
    // The loaded model's path, or nothing. Any thread.
    std::optional<QString> loadedPath() const;

    // Loads the model at `path` unless it is the loaded one. `name` is the display name its errors
    // carry. Resolves on the main thread with the failure, or nothing.
    QCoro::Task<std::optional<EngineError>> preload(QString path, QString name);
    // Drops the loaded model if it is the one at `path`; resolves when done.
    QCoro::Task<> unload(QString path);
    // Drops the loaded model, whatever it is; returns at once.
    void unloadNow();

    // Runs `request` on the model at `path` (loading it if needed) as one job, feeding `channel`
    // with its pieces and ending it normally or with the failure. Returns at once.
    void generate(GenerationRequest request, QString path, QString name, std::shared_ptr<LlamaReplyChannel> channel);

    // The threads a model loaded now runs on, from the processors this process may run on
    // (LlamaSizing::threadCount). Any thread.
    static int threadCount();

signals:
    // The loaded model changed (or was published again as absent).
    void didChange();

private:
    // Queue only.
    void setLoaded(std::shared_ptr<LlamaLoadedModel> model);
    std::optional<EngineError> loadUnlessLoaded(const QString& path, const QString& name);
    void scheduleUnload();
    void cancelPendingUnload();

    mutable std::mutex m_lock;
    std::optional<QString> m_loadedPath;
    double m_keepLoadedSeconds = 900;

    std::shared_ptr<LlamaLoadedModel> m_loaded;
    LlamaWorkQueue::Ticket m_unloadWork = 0;
    // Last, so that its thread stops before the model goes.
    std::unique_ptr<LlamaWorkQueue> m_queue;
};

} // namespace scrivlet
