// The download machinery of LocalModelStore: start, progress, pause, cancel, and the SHA-256 check
// of a finished file before it is moved into place.
#include "engines/LocalModelStore.h"
#include "platform/SystemResources.h"

#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QtConcurrent/QtConcurrentRun>

#include <utility>

namespace scrivlet {

namespace {

constexpr qint64 freeSpaceMargin = 500'000'000;
constexpr double speedSampleSeconds = 0.8;

using DownloadError = LocalModelStore::DownloadError;

// Installs the waiting file only when its SHA-256 is `digest` (an empty digest matches nothing);
// `host` is where it came from.
std::optional<QString> verifyAndInstall(QString digest, QString waitingFile, QString destination, QString host)
{
    QString error;
    const std::optional<QString> actual = LocalModelStore::sha256Hex(waitingFile, &error);
    if (!actual)
        return error;
    if (digest.isEmpty() || *actual != digest) {
        QFile::remove(waitingFile);
        return DownloadError {.kind = DownloadError::Kind::ChecksumMismatch, .host = host}.description();
    }
    QFile::remove(destination);
    QFile waiting(waitingFile);
    if (!waiting.rename(destination))
        return waiting.errorString();
    return std::nullopt;
}

// What the user is told of a transfer that ended without a whole file from `host`, for a file of
// `size` bytes.
QString failureMessage(const ModelDownloadFailure& failure, const QString& host, qint64 size)
{
    switch (failure.kind) {
    case ModelDownloadFailure::Kind::Offline:
        return QStringLiteral("You’re offline. Connect to the internet and try again.");
    case ModelDownloadFailure::Kind::Stalled:
        return DownloadError {.kind = DownloadError::Kind::Stalled, .host = host}.description();
    case ModelDownloadFailure::Kind::WrongSize:
        return DownloadError {
            .kind = DownloadError::Kind::WrongSize, .host = host, .expectedSize = size, .sizeSent = failure.sizeSent}
            .description();
    case ModelDownloadFailure::Kind::Broken:
        break;
    }
    return QStringLiteral("The download stopped: ") + failure.description;
}

} // namespace

QString LocalModelStore::waitingFilePath(const QString& id) const
{
    return QDir(m_directory).filePath(QLatin1Char('.') + id + QStringLiteral(".partial"));
}

std::optional<qint64> LocalModelStore::freeSpace() const
{
    const std::optional<qint64> available = m_resources.freeDiskBytes(m_directory);
    if (!available)
        return std::nullopt;
    return qMax<qint64>(*available, 0);
}

bool LocalModelStore::isCurrent(const ModelDownload* task, const QString& id) const
{
    const auto found = m_tasks.constFind(id);
    return task && found != m_tasks.constEnd() && found->get() == task;
}

void LocalModelStore::updateActivity()
{
    if (!m_tasks.isEmpty() && !m_awake)
        m_awake = m_inhibitor.begin(QStringLiteral("Downloading a model"));
    else if (m_tasks.isEmpty() && m_awake)
        m_inhibitor.end(*std::exchange(m_awake, std::nullopt));
}

std::optional<ModelDownloadResume> LocalModelStore::releaseTask(const QString& id)
{
    const QPointer<ModelDownload> task = m_tasks.take(id);
    updateActivity();
    if (!task)
        return std::nullopt;
    task->stop();
    std::optional<ModelDownloadResume> resume = task->resumeData();
    task->deleteLater();
    return resume;
}

void LocalModelStore::download(const QString& id)
{
    // Only catalog models download: their ids and file names are ours, and the catalog's digest
    // decides whether the file is installed. An added model is a file on disk, never fetched.
    const auto found = std::find_if(
        m_catalog.cbegin(), m_catalog.cend(), [&](const LocalModelInfo& model) { return model.id == id; });
    if (found == m_catalog.cend() || !found->downloadURL || !found->sha256 || isAddedModel(id))
        return;
    const State::Kind kind = state(id).kind;
    // A verifying model's waiting file is being hashed; a new transfer would overwrite it.
    if (kind == State::Kind::Downloading || kind == State::Kind::Verifying)
        return;
    if (!path(id))
        return;
    // A volume that does not say how much room it has is not held against the download.
    const std::optional<qint64> room = freeSpace();
    if (room && found->sizeBytes + freeSpaceMargin >= *room) {
        setState(id,
            State::failed(QStringLiteral("Not enough free space. %1 needs %2.").arg(found->name, found->sizeText())));
        return;
    }

    std::optional<ModelDownloadResume> resume;
    if (m_resumeData.contains(id))
        resume = m_resumeData.take(id);
    // A resumed transfer counts on from the bytes already on disk: the bar and the first speed
    // sample start there, not at zero.
    const qint64 resumedBytes = resume ? resume->bytes : 0;
    auto* task = new ModelDownload(m_session, *found->downloadURL, waitingFilePath(id), resume, this);
    task->setExpectedSize(found->sizeBytes);
    task->setStallTimeout(m_stallTimeout);
    connect(task, &ModelDownload::progress, this, [this, task, id](qint64 written, qint64 expected) {
        if (isCurrent(task, id))
            updateProgress(id, written, expected);
    });
    connect(task, &ModelDownload::finished, this, [this, task, id](int status) { finishTransfer(task, id, status); });
    connect(task, &ModelDownload::failed, this,
        [this, task, id, host = downloadHost(*found->downloadURL), size = found->sizeBytes](
            const ModelDownloadFailure& failure) {
            if (!isCurrent(task, id))
                return;
            // Nothing to continue from (another file, a failed write): the waiting file goes now,
            // not at the next start.
            if (!failure.resume)
                QFile::remove(waitingFilePath(id));
            failDownload(id, failureMessage(failure, host, size), failure.resume);
        });
    m_tasks.insert(id, task);
    updateActivity();
    setState(id, State::downloading(resumedBytes, found->sizeBytes, 0));
    QElapsedTimer started;
    started.start();
    m_speedSamples.insert(id, {started, resumedBytes});
    task->start();
}

void LocalModelStore::updateProgress(const QString& id, qint64 received, qint64 total)
{
    const std::optional<LocalModelInfo> found = model(id);
    if (!found)
        return;
    // The transfer itself stops at the catalog's size (ModelDownload::setExpectedSize).
    if (total < 1)
        total = found->sizeBytes;
    const State current = state(id);
    double speed = current.kind == State::Kind::Downloading ? current.bytesPerSecond : 0;
    if (const auto sample = m_speedSamples.find(id); sample != m_speedSamples.end()) {
        const double elapsed = double(sample->first.nsecsElapsed()) / 1e9;
        if (received < sample->second) {
            // The server sent the whole file again instead of the rest: count from the new start.
            sample->first.start();
            sample->second = received;
        } else if (elapsed >= speedSampleSeconds) {
            const double instant = double(received - sample->second) / elapsed;
            speed = speed == 0 ? instant : 0.6 * speed + 0.4 * instant;
            sample->first.start();
            sample->second = received;
        }
    }
    setState(id, State::downloading(received, total, speed));
}

void LocalModelStore::pause(const QString& id)
{
    if (!m_tasks.contains(id))
        return;
    const State current = state(id);
    const std::optional<LocalModelInfo> found = model(id);
    const std::optional<ModelDownloadResume> resume = releaseTask(id);
    if (current.kind == State::Kind::Downloading)
        setState(id, State::paused(current.received, current.total));
    else
        setState(id, State::paused(0, found ? found->sizeBytes : 0));
    if (resume) {
        m_resumeData.insert(id, *resume);
    } else {
        QFile::remove(waitingFilePath(id));
        setState(id, State::notDownloaded());
    }
}

void LocalModelStore::cancelDownload(const QString& id)
{
    const bool hadTask = m_tasks.contains(id);
    releaseTask(id);
    m_resumeData.remove(id);
    // A verifying model's waiting file belongs to the check in progress.
    if (hadTask || state(id).kind != State::Kind::Verifying)
        QFile::remove(waitingFilePath(id));
    setState(id, State::notDownloaded());
}

void LocalModelStore::finishTransfer(ModelDownload* task, const QString& id, int status)
{
    if (!isCurrent(task, id))
        return;
    if (status >= 200 && status <= 299) {
        finishDownload(id, waitingFilePath(id));
        return;
    }
    releaseTask(id);
    QFile::remove(waitingFilePath(id));
    failDownload(id,
        QStringLiteral("The download stopped: ")
            + DownloadError {DownloadError::Kind::BadResponse, status}.description(),
        std::nullopt);
}

QCoro::Task<> LocalModelStore::finishDownload(QString id, QString waitingFile)
{
    const std::optional<LocalModelInfo> found = model(id);
    const std::optional<QString> destination = path(id);
    releaseTask(id);
    if (!found || !destination)
        co_return;
    setState(id, State::verifying());

    QPointer<LocalModelStore> self(this);
    const std::optional<QString> error = co_await QtConcurrent::run(verifyAndInstall, found->sha256.value_or(QString()),
        waitingFile, *destination, downloadHost(found->downloadURL.value_or(QUrl())));
    if (!self)
        co_return;
    if (error) {
        setState(id, State::failed(*error));
        co_return;
    }
    setState(id, State::downloaded());
    changed();
}

void LocalModelStore::failDownload(const QString& id, const QString& message, std::optional<ModelDownloadResume> resume)
{
    releaseTask(id);
    if (resume)
        m_resumeData.insert(id, *resume);
    setState(id, State::failed(message));
}

} // namespace scrivlet
