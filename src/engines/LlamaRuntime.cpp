/*
 * Runs model loads, unloads and generations as jobs on one worker queue, so m_loaded and
 * m_unloadWork need no lock; m_lock guards only the path and the keep time, which other threads
 * read. Jobs change the model through setLoaded(), which publishes its path and posts didChange().
 * After a use, scheduleUnload() starts a delayed job that drops the model, and a further use
 * restarts that countdown. Results return to callers as queued calls on this object's thread.
 */
#include "engines/LlamaRuntime.h"

#include "engines/LlamaLoadedModel.h"
#include "engines/LlamaSizing.h"
#include "platform/SystemResources.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QPromise>

#include <llama.h>

#include <algorithm>

namespace scrivlet {
namespace {

// The program keeps no log, and llama.cpp would print some two hundred lines for each load.
void ignoreLogMessage(ggml_log_level, const char*, void*)
{ }

void initialiseLlamaOnce()
{
    // Several runtimes may be constructed, but the backend is set up once per process.
    static std::once_flag once;
    std::call_once(once, [] {
        llama_backend_init();
        llama_log_set(ignoreLogMessage, nullptr);
    });
}

} // namespace

int LlamaRuntime::threadCount()
{
    return LlamaSizing::threadCount(SystemResources::system().usableProcessors());
}

LlamaRuntime& LlamaRuntime::shared()
{
    static LlamaRuntime* const runtime = [] {
        auto* created = new LlamaRuntime;
        // Queued calls run in the thread this object lives in, so it moves to the application's
        // thread in case the first use came from another.
        if (QCoreApplication* application = QCoreApplication::instance())
            created->moveToThread(application->thread());
        return created;
    }();
    return *runtime;
}

LlamaRuntime::LlamaRuntime(QObject* parent)
    : QObject(parent)
{
    initialiseLlamaOnce();
    m_queue = std::make_unique<LlamaWorkQueue>();
}

LlamaRuntime::~LlamaRuntime()
{
    m_queue.reset();
}

double LlamaRuntime::keepLoadedSeconds() const
{
    std::lock_guard locker(m_lock);
    return m_keepLoadedSeconds;
}

void LlamaRuntime::setKeepLoadedSeconds(double seconds)
{
    {
        std::lock_guard locker(m_lock);
        m_keepLoadedSeconds = seconds;
    }
    // A countdown under way has to follow the new value: a positive one restarts it in full from
    // now, while 0 or less cancels it and keeps the model.
    m_queue->async([this, seconds] {
        if (!m_loaded)
            return;
        if (seconds <= 0)
            cancelPendingUnload();
        else
            scheduleUnload();
    });
}

std::optional<QString> LlamaRuntime::loadedPath() const
{
    std::lock_guard locker(m_lock);
    return m_loadedPath;
}

QCoro::Task<std::optional<EngineError>> LlamaRuntime::preload(QString path, QString name)
{
    // Shared because a job is a std::function, which must be copyable, while a QPromise can only
    // be moved.
    auto promise = std::make_shared<QPromise<std::optional<EngineError>>>();
    QFuture<std::optional<EngineError>> done = promise->future();
    promise->start();
    m_queue->async([this, promise, path, name] {
        std::optional<EngineError> failure = loadUnlessLoaded(path, name);
        if (!failure)
            scheduleUnload();
        // Resolved on the main thread, after the change notifications the job posted.
        QMetaObject::invokeMethod(
            this,
            [promise, failure] {
                promise->addResult(failure);
                promise->finish();
            },
            Qt::QueuedConnection);
    });
    co_return co_await done;
}

QCoro::Task<> LlamaRuntime::unload(QString path)
{
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> done = promise->future();
    promise->start();
    m_queue->async([this, promise, path] {
        // Compared inside the job, because jobs queued earlier may have replaced the model by
        // then; a model from another path stays loaded.
        if (m_loaded && m_loaded->path() == path)
            setLoaded(nullptr);
        QMetaObject::invokeMethod(
            this, [promise] { promise->finish(); }, Qt::QueuedConnection);
    });
    co_await done;
}

void LlamaRuntime::unloadNow()
{
    m_queue->async([this] {
        cancelPendingUnload();
        setLoaded(nullptr);
    });
}

void LlamaRuntime::generate(
    GenerationRequest request, QString path, QString name, std::shared_ptr<LlamaReplyChannel> channel)
{
    m_queue->async([this, request = std::move(request), path = std::move(path), name = std::move(name),
                       channel = std::move(channel)] {
        cancelPendingUnload();
        if (std::optional<EngineError> failure = loadUnlessLoaded(path, name)) {
            channel->finish(StreamFailure(*failure));
        } else {
            // The job holds the model, so nothing can free it under the generation.
            std::shared_ptr<LlamaLoadedModel> model = m_loaded;
            channel->finish(model->runGeneration(
                name, request, channel->cancelFlag(), [&channel](QString piece) { channel->yield(std::move(piece)); }));
        }
        // The keep time counts from the end of the reply, not from its start.
        scheduleUnload();
    });
}

std::optional<EngineError> LlamaRuntime::loadUnlessLoaded(const QString& path, const QString& name)
{
    if (m_loaded && m_loaded->path() == path)
        return std::nullopt;
    // The old model is let go before the new one is read, so memory need not hold both. The price
    // is that a failed load leaves no model loaded.
    setLoaded(nullptr);
    auto loaded = LlamaLoadedModel::load(path, name, threadCount());
    if (!loaded)
        return loaded.error();
    setLoaded(std::move(loaded.value()));
    return std::nullopt;
}

void LlamaRuntime::setLoaded(std::shared_ptr<LlamaLoadedModel> model)
{
    m_loaded = std::move(model);
    {
        std::lock_guard locker(m_lock);
        // This copy lets loadedPath() answer from another thread without touching m_loaded. The
        // previous model was let go before the lock was taken, so readers do not wait for that.
        m_loadedPath = m_loaded ? std::optional(m_loaded->path()) : std::nullopt;
    }
    QMetaObject::invokeMethod(this, &LlamaRuntime::didChange, Qt::QueuedConnection);
}

void LlamaRuntime::scheduleUnload()
{
    cancelPendingUnload();
    const double seconds = keepLoadedSeconds();
    // Written as a negation so that NaN, which fails every ordering comparison, also leaves the
    // model without a countdown.
    if (!(seconds > 0))
        return;
    // A clock cannot count to infinity; a billion seconds is as good as never.
    const auto delay = std::chrono::duration_cast<LlamaWorkQueue::Clock::duration>(
        std::chrono::duration<double>(std::min(seconds, 1e9)));
    m_unloadWork = m_queue->asyncAfter(delay, [this] {
        // The ticket is spent once its job runs; zero marks that nothing is pending.
        m_unloadWork = 0;
        setLoaded(nullptr);
    });
}

void LlamaRuntime::cancelPendingUnload()
{
    if (m_unloadWork != 0) {
        m_queue->cancel(m_unloadWork);
        m_unloadWork = 0;
    }
}

} // namespace scrivlet
