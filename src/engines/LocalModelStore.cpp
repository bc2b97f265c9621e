/*
 * Keeps the list of local models, catalog and added, and answers for each where its file lies and
 * what state it is in. Construction clears leftover waiting files, loads the stored added models,
 * then derives states from disk; that order matters, since states depend on the loaded paths.
 * Added models live in two members, the model list and the id-to-path map, which are saved
 * together but read back separately, so lookups allow for one without the other. State changes
 * pass through setState, which signals observers, while changed() tells the single callback that
 * the set of usable models differs. Deleting waits for the runtime to unload before it touches a
 * file or a record.
 */
#include "engines/LocalModelStore.h"

#include "core/ProductFolders.h"
#include "core/UserDefaults.h"
#include "engines/LlamaRuntime.h"
#include "model/UnreadableValue.h"
#include "platform/SleepInhibitor.h"
#include "platform/SystemResources.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QPointer>
#include <QUuid>

#include <openssl/evp.h>

#include <memory>

namespace scrivlet {

namespace {

const QString customModelsKey = QStringLiteral("models.custom.v1");
const QString customPathsKey = QStringLiteral("models.customPaths.v1");

// Bounds the memory sha256Hex needs: the buffer stays 8 MiB however large the model file is.
constexpr qint64 hashChunkBytes = 8'388'608;

// A file name taken from stored data names a file inside the models folder only when it is a plain
// name: no separator, not "." or "..".
bool isPlainFileName(const QString& name)
{
    // The empty name is refused too, because joined to the models folder it would name the folder
    // itself. Both slashes are refused on every platform, so stored data is judged the same way
    // everywhere.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

// The added models as stored: a JSON array of models whose ids are plain names. An added model is
// never downloaded, so whatever address or digest its stored form carries is dropped.
std::optional<QList<LocalModelInfo>> readCustomModels(const QByteArray& bytes)
{
    const std::optional<OrderedJson> array = parseStoredJson(bytes);
    if (!array || !array->is_array())
        return std::nullopt;
    auto models = readStoredJson<QList<LocalModelInfo>>([&] {
        QList<LocalModelInfo> read;
        for (const OrderedJson& element : *array) {
            LocalModelInfo model = LocalModelInfo::read(element);
            // Throwing abandons the whole list, not just this entry, which keeps the
            // all-or-nothing rule loadCustomModels relies on.
            if (!isPlainFileName(model.id))
                throw StoredJsonError {QStringLiteral("an added model's id is not a plain name")};
            model.downloadURL.reset();
            model.sha256.reset();
            // Set whatever the stored object says, because downloadedFileSizes uses this flag to
            // leave added files out.
            model.isCustom = true;
            read.append(std::move(model));
        }
        return read;
    });
    if (!models)
        return std::nullopt;
    return std::move(models).value();
}

} // namespace

QString LocalModelStore::DownloadError::description() const
{
    switch (kind) {
    case Kind::BadResponse:
        return QStringLiteral("The download server answered with an error (%1).").arg(status);
    case Kind::ChecksumMismatch:
        return QStringLiteral("The download from %1 was damaged on the way: its SHA-256 checksum doesn’t match. "
                              "Please try again.")
            .arg(host);
    case Kind::WrongSize: {
        // Grouped digits, as the texts' English reads them, whatever the system's number format.
        const QLocale locale(QLocale::English, QLocale::UnitedStates);
        // With 1500 bytes sent for a file of 2000 this reads "1,500 bytes, not 2,000"; with no
        // size sent it reads "more than 2,000 bytes".
        const QString sizes = sizeSent
            ? QStringLiteral("%1 bytes, not %2").arg(locale.toString(*sizeSent), locale.toString(expectedSize))
            : QStringLiteral("more than %1 bytes").arg(locale.toString(expectedSize));
        return QStringLiteral("The download from %1 has the wrong size (%2): the server offers a different file.")
            .arg(host, sizes);
    }
    case Kind::Stalled:
        return QStringLiteral("The download from %1 stopped receiving data. Try again to continue where it left off.")
            .arg(host);
    }
    return {};
}

QString LocalModelStore::downloadHost(const QUrl& url)
{
    // QUrl::port() gives -1 when the address names no port, so a default port is left out, while
    // an explicit 8080 is shown as ":8080" after the host.
    return url.port() >= 0 ? QStringLiteral("%1:%2").arg(url.host()).arg(url.port()) : url.host();
}

LocalModelStore::LocalModelStore(UserDefaults& defaults, std::optional<QString> directory,
    QList<LocalModelInfo> catalog, LlamaRuntime* runtime, SleepInhibitor* inhibitor, SystemResources* resources,
    QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_catalog(std::move(catalog))
    , m_runtime(runtime ? runtime : &LlamaRuntime::shared())
    , m_inhibitor(inhibitor ? *inhibitor : SleepInhibitor::system())
    , m_resources(resources ? *resources : SystemResources::system())
    , m_directory(directory ? *directory : defaultDirectory())
{
    // The folder has to exist before the steps below list it and look for files in it.
    ProductFolders::ensurePrivateFolder(m_directory);
    // Resume data is held only in memory, so at this point no waiting file can be continued and
    // all of them can go.
    removeLeftoverFiles();
    loadCustomModels();
    refreshStates();
    connect(m_runtime, &LlamaRuntime::didChange, this, &LocalModelStore::copyLoadedPathFromRuntime);
}

LocalModelStore::~LocalModelStore()
{
    // The downloads are children of this object, but QObject would delete them only after the
    // members, including the m_session they were given, are gone. Deleting them here keeps that
    // order right; a pointer already cleared is null, and deleting null does nothing.
    for (const QPointer<ModelDownload>& task : std::as_const(m_tasks))
        delete task.get();
    if (m_awake)
        m_inhibitor.end(*m_awake);
}

QString LocalModelStore::defaultDirectory()
{
    return ProductFolders::dataFolder() + QStringLiteral("/Models");
}

void LocalModelStore::removeLeftoverFiles()
{
    const QDir folder(m_directory);
    // Waiting file names begin with a dot, so without the Hidden flag the listing would miss them
    // on Unix systems.
    const QStringList names = folder.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        if (QFileInfo(name).suffix() == QLatin1String("partial"))
            QFile::remove(folder.filePath(name));
    }
}

void LocalModelStore::loadCustomModels()
{
    // All or nothing: an unreadable value leaves no added models (or no paths), and is kept aside
    // under another key before the next save replaces it.
    if (m_defaults.contains(customModelsKey)) {
        std::optional<QList<LocalModelInfo>> models;
        // A key that is present but holds no bytes leaves models empty and so counts as
        // unreadable, unlike a missing key, which simply means nothing was added.
        if (const std::optional<QByteArray> bytes = m_defaults.data(customModelsKey))
            models = readCustomModels(*bytes);
        if (models)
            m_customModels = std::move(*models);
        else
            m_unreadableKeys.append(customModelsKey);
    }
    // Read independently of the models: one value can fail while the other loads, leaving a model
    // without a path or a path without a model.
    if (m_defaults.contains(customPathsKey)) {
        if (const std::optional<QMap<QString, QString>> paths = m_defaults.stringDictionary(customPathsKey))
            m_customPaths = *paths;
        else
            m_unreadableKeys.append(customPathsKey);
    }
}

void LocalModelStore::save()
{
    OrderedJson array = OrderedJson::array();
    for (const LocalModelInfo& model : std::as_const(m_customModels)) {
        OrderedJson object = model.toJson();
        object.erase("downloadURL");
        object.erase("sha256");
        array.push_back(std::move(object));
    }
    const std::string text = array.dump();
    // Must run before the writes below, which replace the unreadable values. The exchange empties
    // the list, so a later save doesn't set aside the good values written here.
    for (const QString& key : std::exchange(m_unreadableKeys, {}))
        keepUnreadableValueAside(m_defaults, key);
    // Both keys land in one write of the settings: a model is never stored without its path.
    m_defaults.setData(customModelsKey, QByteArray(text.data(), qsizetype(text.size())));
    m_defaults.setStringDictionary(customPathsKey, m_customPaths);
}

void LocalModelStore::changed()
{
    if (m_onChange)
        m_onChange();
}

void LocalModelStore::setState(const QString& id, const State& state)
{
    // An id with no entry yet counts as a change even for NotDownloaded, although state() would
    // already have answered that.
    const auto found = m_states.constFind(id);
    if (found != m_states.constEnd() && *found == state)
        return;
    m_states.insert(id, state);
    emit statesChanged();
}

void LocalModelStore::setLoadedPath(std::optional<QString> path)
{
    if (m_loadedPath == path)
        return;
    m_loadedPath = std::move(path);
    emit loadedPathChanged();
}

void LocalModelStore::copyLoadedPathFromRuntime()
{
    setLoadedPath(m_runtime->loadedPath());
}

bool LocalModelStore::isAddedModel(const QString& id) const
{
    // Either record is enough. A path whose model didn't load still marks the id as added, so
    // deleteModel won't remove the user's file.
    return m_customPaths.contains(id)
        || std::any_of(m_customModels.cbegin(), m_customModels.cend(),
            [&](const LocalModelInfo& model) { return model.id == id; });
}

LocalModelStore::State LocalModelStore::state(const QString& id) const
{
    return m_states.value(id, State::notDownloaded());
}

std::optional<LocalModelInfo> LocalModelStore::model(const QString& id) const
{
    // The catalog is searched first, so its entry wins if an added model carries the same id.
    for (const LocalModelInfo& model : m_catalog) {
        if (model.id == id)
            return model;
    }
    for (const LocalModelInfo& model : m_customModels) {
        if (model.id == id)
            return model;
    }
    return std::nullopt;
}

std::optional<QString> LocalModelStore::path(const QString& id) const
{
    // A stored path comes before everything else, even for an id that is also in the catalog.
    if (const auto found = m_customPaths.constFind(id); found != m_customPaths.constEnd())
        return *found;
    // An added model without its path has no file the store may touch.
    for (const LocalModelInfo& model : m_customModels) {
        if (model.id == id)
            return std::nullopt;
    }
    const std::optional<LocalModelInfo> found = model(id);
    // Only catalog models reach this point, and their file name must stay inside the models
    // folder.
    if (!found || !isPlainFileName(found->fileName))
        return std::nullopt;
    return QDir(m_directory).filePath(found->fileName);
}

QList<LocalModelInfo> LocalModelStore::modelsIn(State::Kind kind) const
{
    QList<LocalModelInfo> models;
    for (const LocalModelInfo& model : m_catalog + m_customModels) {
        if (state(model.id).kind == kind)
            models.append(model);
    }
    return models;
}

QList<LocalModelInfo> LocalModelStore::downloadedModels() const
{
    return modelsIn(State::Kind::Downloaded);
}

QList<LocalModelInfo> LocalModelStore::downloadingModels() const
{
    return modelsIn(State::Kind::Downloading);
}

QList<std::pair<LocalModelInfo, qint64>> LocalModelStore::downloadedFileSizes() const
{
    QList<std::pair<LocalModelInfo, qint64>> sizes;
    for (const LocalModelInfo& model : downloadedModels()) {
        if (model.isCustom || m_customPaths.contains(model.id))
            continue;
        const std::optional<QString> filePath = path(model.id);
        const QFileInfo file(filePath.value_or(QString()));
        // The state may be older than the disk: a file removed since the last refresh is left out
        // rather than reported with size 0.
        if (filePath && file.exists())
            sizes.append({model, file.size()});
    }
    return sizes;
}

void LocalModelStore::refreshStates()
{
    for (const LocalModelInfo& model : m_catalog + m_customModels) {
        const State current = state(model.id);
        // The finished file isn't in place yet during these states, so looking at the disk would
        // wrongly reset a running download or check.
        if (current.kind == State::Kind::Downloading || current.kind == State::Kind::Verifying)
            continue;
        const std::optional<QString> filePath = path(model.id);
        // A file on disk wins over any remaining state, including Paused and Failed. Without one,
        // a model that can be resumed or that failed keeps its state, so its progress or message
        // stays visible; the rest become NotDownloaded.
        if (filePath && QFileInfo::exists(*filePath))
            setState(model.id, State::downloaded());
        else if (m_resumeData.contains(model.id) || current.kind == State::Kind::Failed)
            continue;
        else
            setState(model.id, State::notDownloaded());
    }
    copyLoadedPathFromRuntime();
}

std::optional<LocalModelInfo> LocalModelStore::addCustomModel(const QString& filePath)
{
    const QFileInfo file(filePath);
    if (file.suffix().toLower() != QLatin1String("gguf"))
        return std::nullopt;
    const QString absolutePath = file.absoluteFilePath();
    for (auto entry = m_customPaths.constBegin(); entry != m_customPaths.constEnd(); ++entry) {
        // Paths are compared as exact text and symbolic links aren't resolved, so a link to a
        // registered file counts as a different file.
        if (entry.value() == absolutePath) {
            for (const LocalModelInfo& model : std::as_const(m_customModels)) {
                if (model.id == entry.key())
                    return model;
            }
            return std::nullopt;
        }
    }

    // Only the last suffix is cut off: "my-model_v1.5.gguf" becomes "my model v1.5".
    QString name = file.completeBaseName();
    name.replace(QLatin1Char('-'), QLatin1Char(' ')).replace(QLatin1Char('_'), QLatin1Char(' '));
    // The id is "file-" plus the first eight hexadecimal digits of a random UUID, which is a plain
    // name and therefore passes the check in readCustomModels on the next start.
    const LocalModelInfo model {
        .id = QStringLiteral("file-") + QUuid::createUuid().toString(QUuid::WithoutBraces).left(8).toLower(),
        .name = name,
        .strength = QStringLiteral("Added from a file"),
        .downloadURL = std::nullopt,
        .fileName = file.fileName(),
        .sizeBytes = file.exists() ? file.size() : 0,
        .sha256 = std::nullopt,
        .memoryGB = 0,
        .isRecommended = false,
        .isCustom = true,
        .colorHex = QStringLiteral("8E99A5"),
    };
    m_customModels.append(model);
    emit customModelsChanged();
    m_customPaths.insert(model.id, absolutePath);
    setState(model.id, State::downloaded());
    // Saved only once both the list and the path map hold the new model, so the two stored values
    // agree.
    save();
    changed();
    return model;
}

QCoro::Task<> LocalModelStore::deleteModel(QString id)
{
    // Both answers are taken before the wait below. An added model without a path still goes on,
    // so that its record can be forgotten.
    const bool added = isAddedModel(id);
    const std::optional<QString> filePath = path(id);
    if (!filePath && !added)
        co_return;

    // The store may be destroyed while the coroutine waits for the unload; the guarded pointer
    // then turns null and no member is touched. The id is taken by value so it outlives the
    // caller's string.
    QPointer<LocalModelStore> self(this);
    if (filePath)
        co_await m_runtime->unload(*filePath);
    if (!self)
        co_return;

    if (!added) {
        // filePath is set here: an id that is neither added nor has a path returned above.
        QFile::remove(*filePath);
        setState(id, State::notDownloaded());
    } else {
        const qsizetype removed = m_customModels.removeIf([&](const LocalModelInfo& model) { return model.id == id; });
        if (removed > 0)
            emit customModelsChanged();
        m_customPaths.remove(id);
        // The entry is removed rather than set to NotDownloaded, because the id no longer names a
        // model.
        if (m_states.remove(id) > 0)
            emit statesChanged();
        save();
    }
    changed();
}

std::optional<QString> LocalModelStore::sha256Hex(const QString& filePath, QString* error)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return std::nullopt;
    }
    // The smart pointer frees the digest context on the early return after a read error as well.
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> digest(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    EVP_DigestInit_ex(digest.get(), EVP_sha256(), nullptr);
    QByteArray chunk(hashChunkBytes, Qt::Uninitialized);
    for (;;) {
        const qint64 count = file.read(chunk.data(), chunk.size());
        // A failed read must not end the loop like the end of the file does, or the digest of a
        // partial file would pass for the whole one.
        if (count < 0) {
            if (error)
                *error = file.errorString();
            return std::nullopt;
        }
        if (count == 0)
            break;
        // Only the bytes just read are hashed, since the last chunk is usually short: 20,000,000
        // bytes arrive as at most 8,388,608 at a time, leaving 3,222,784 after two full reads.
        EVP_DigestUpdate(digest.get(), chunk.constData(), size_t(count));
    }
    unsigned char bytes[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(digest.get(), bytes, &length);
    // SHA-256 fills 32 of the bytes, giving 64 lowercase digits. verifyAndInstall compares them as
    // text, so the catalog's digest must be lowercase too.
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(bytes), int(length)).toHex());
}

} // namespace scrivlet
