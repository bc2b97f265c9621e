#pragma once

#include "engines/LocalModelCatalog.h"
#include "engines/ModelDownload.h"
#include "platform/SleepInhibitor.h"

#include <QCoroTask>
#include <QDateTime>
#include <QElapsedTimer>
#include <QList>
#include <QMap>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

namespace scrivlet {

class LlamaRuntime;
class SystemResources;
class UserDefaults;

// Every local model the program can run: the downloadable catalog models and the GGUF files the
// user added from disk, each with one state. Catalog models live in the models folder, named by
// their catalog file name; a download is written to the hidden waiting file "." + id + ".partial"
// beside them and moved into place once its SHA-256 matches the catalog's. Added files stay where
// they are; only their paths are kept, under "models.custom.v1" (a JSON array of the models) and
// "models.customPaths.v1" (id → path), saved together; a stored value that does not read is kept
// aside under "<key>.unreadable-<time>" before the next save. Added models are never downloaded.
// Main thread only.
class LocalModelStore : public QObject
{
    Q_OBJECT

public:
    struct State
    {
        enum class Kind { NotDownloaded, Downloading, Paused, Verifying, Downloaded, Failed };

        Kind kind = Kind::NotDownloaded;
        qint64 received = 0; // downloading, paused
        qint64 total = 0; // downloading, paused
        double bytesPerSecond = 0; // downloading
        QString message; // failed

        static State notDownloaded() { return {}; }
        static State downloading(qint64 received, qint64 total, double bytesPerSecond)
        {
            return {.kind = Kind::Downloading, .received = received, .total = total, .bytesPerSecond = bytesPerSecond};
        }
        static State paused(qint64 received, qint64 total)
        {
            return {.kind = Kind::Paused, .received = received, .total = total};
        }
        static State verifying() { return {.kind = Kind::Verifying}; }
        static State downloaded() { return {.kind = Kind::Downloaded}; }
        static State failed(QString message) { return {.kind = Kind::Failed, .message = std::move(message)}; }

        bool operator==(const State&) const = default;
    };

    // The errors of a download whose description is shown to the user.
    struct DownloadError
    {
        enum class Kind { BadResponse, ChecksumMismatch, WrongSize, Stalled };
        Kind kind;
        int status = 0; // badResponse
        // checksumMismatch, wrongSize, stalled: the server the download was asked from, as
        // downloadHost() names it.
        QString host;
        qint64 expectedSize = 0; // wrongSize: the file's size
        // wrongSize: the size the server announced or sent; none when it sent more than the file's
        // size without saying how much.
        std::optional<qint64> sizeSent;

        QString description() const;
    };

    // A download address's host as messages name it (with its port when the address gives one).
    static QString downloadHost(const QUrl& url);

    // `directory` none: the "Models" folder of the product's data folder. `catalog` stands in for
    // the built-in catalog (tests download from their own server); `runtime` is the one whose
    // loaded model the store mirrors and unloads before a delete. `inhibitor` keeps the computer
    // awake while any download runs, `resources` says how much room the models folder has; null:
    // the system's.
    explicit LocalModelStore(UserDefaults& defaults, std::optional<QString> directory = std::nullopt,
        QList<LocalModelInfo> catalog = LocalModelInfo::catalog(), LlamaRuntime* runtime = nullptr,
        SleepInhibitor* inhibitor = nullptr, SystemResources* resources = nullptr, QObject* parent = nullptr);
    ~LocalModelStore() override;

    static QString defaultDirectory();

    // The observable state.
    const QMap<QString, State>& states() const { return m_states; }
    const QList<LocalModelInfo>& customModels() const { return m_customModels; }
    const std::optional<QString>& loadedPath() const { return m_loadedPath; }
    QString directory() const { return m_directory; }
    const QList<LocalModelInfo>& catalog() const { return m_catalog; }

    // Called when the set of usable models changes: after a model is added, deleted or forgotten,
    // and after a download is installed.
    void setOnChange(std::function<void()> onChange) { m_onChange = std::move(onChange); }

    State state(const QString& id) const;
    std::optional<LocalModelInfo> model(const QString& id) const;
    std::optional<QString> path(const QString& id) const;
    QList<LocalModelInfo> downloadedModels() const;
    QList<LocalModelInfo> downloadingModels() const;
    // The on-disk size of each downloaded catalog model.
    QList<std::pair<LocalModelInfo, qint64>> downloadedFileSizes() const;
    // Whether the computer is held awake: from the start of the first download to the end of the
    // last one, however it ends (installed, failed, paused or cancelled).
    bool holdsDownloadActivity() const { return m_awake.has_value(); }
    // The bytes still free on the models folder's volume; none when the volume does not say.
    std::optional<qint64> freeSpace() const;

    void refreshStates();
    // A transfer that receives nothing for this long fails as stalled and can be resumed (60 s
    // unless set; for transfers started later).
    void setStallTimeout(std::chrono::milliseconds timeout) { m_stallTimeout = timeout; }
    void download(const QString& id);
    void pause(const QString& id);
    void cancelDownload(const QString& id);
    // Removes a catalog model's file, or forgets an added model (its file stays). A model the
    // runtime has loaded from that file is unloaded first.
    QCoro::Task<> deleteModel(QString id);
    // Registers a GGUF file (any case of ".gguf"); none for another kind of file. The same path
    // again gives the model first added for it.
    std::optional<LocalModelInfo> addCustomModel(const QString& filePath);

    // Lowercase hexadecimal SHA-256 of a file, read in chunks; none when it cannot be read. Any
    // thread.
    static std::optional<QString> sha256Hex(const QString& filePath, QString* error = nullptr);

signals:
    void statesChanged();
    void customModelsChanged();
    void loadedPathChanged();

private:
    // The catalog, then the added models, keeping those in that state.
    QList<LocalModelInfo> modelsIn(State::Kind kind) const;
    void setState(const QString& id, const State& state);
    void setLoadedPath(std::optional<QString> path);
    void copyLoadedPathFromRuntime();
    void removeLeftoverFiles();
    void loadCustomModels();
    void save();
    void changed();
    QString waitingFilePath(const QString& id) const;
    // Whether `id` names a model added from disk (by its stored model or its stored path).
    bool isAddedModel(const QString& id) const;

    bool isCurrent(const ModelDownload* task, const QString& id) const;
    void updateProgress(const QString& id, qint64 received, qint64 total);
    void finishTransfer(ModelDownload* task, const QString& id, int status);
    QCoro::Task<> finishDownload(QString id, QString waitingFile);
    void failDownload(const QString& id, const QString& message, std::optional<ModelDownloadResume> resume);
    std::optional<ModelDownloadResume> releaseTask(const QString& id);
    void updateActivity();

    UserDefaults& m_defaults;
    QList<LocalModelInfo> m_catalog;
    LlamaRuntime* m_runtime;
    SleepInhibitor& m_inhibitor;
    SystemResources& m_resources;

    QMap<QString, State> m_states;
    QList<LocalModelInfo> m_customModels;
    std::optional<QString> m_loadedPath;
    QString m_directory;
    QNetworkAccessManager m_session;
    QMap<QString, QPointer<ModelDownload>> m_tasks;
    QMap<QString, ModelDownloadResume> m_resumeData;
    std::chrono::milliseconds m_stallTimeout {std::chrono::seconds(60)};
    QMap<QString, std::pair<QElapsedTimer, qint64>> m_speedSamples;
    std::optional<SleepInhibitor::Cookie> m_awake; // held while any download runs
    std::function<void()> m_onChange;
    QMap<QString, QString> m_customPaths;
    // Stored values that did not read, to keep aside before the next save.
    QStringList m_unreadableKeys;
};

} // namespace scrivlet
