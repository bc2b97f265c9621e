// Downloads of catalog models from a file server on 127.0.0.1: verification, resuming from the
// partial file, pause, cancel, and the failures the user sees.

#include "core/UserDefaults.h"
#include "engines/LlamaRuntime.h"
#include "engines/LocalModelStore.h"
#include "engines/ModelDownload.h"
#include "platform/fake/FakeSleepInhibitor.h"
#include "platform/fake/FakeSystemResources.h"
#include "support/LoopbackFileServer.h"
#include "support/LoopbackHttpServer.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace std::chrono_literals;
using namespace scrivlet;
using scrivlet::test::LoopbackFileServer;
using State = LocalModelStore::State;
using Kind = State::Kind;

// QTest::addColumn needs its column types known to Qt's meta-type system. The macro specialises a
// Qt template, so it has to stand at global scope, outside the unnamed namespace below.
Q_DECLARE_METATYPE(std::optional<qint64>)
Q_DECLARE_METATYPE(ModelDownloadFailure::Kind)

namespace {

// 2,097,152 bytes, the figure the expected size messages below spell out; half of it, 1,048,576,
// is where the dropped and stalled transfers break off. Changing it means changing those texts
// too.
constexpr qint64 fileSize = 2 * 1024 * 1024;

// A request that fails as the network layer fails it when no server can be reached at all: no
// answer, only the error.
class UnreachedReply : public QNetworkReply
{
public:
    // Sets up the reply as the base class expects, then leaves the failure to the event loop. The
    // request and URL are set at once, because a caller may ask for them before the error arrives.
    UnreachedReply(const QNetworkRequest& request, NetworkError error, QObject* parent)
        : QNetworkReply(parent)
    {
        setRequest(request);
        setUrl(request.url());
        setOperation(QNetworkAccessManager::GetOperation);
        open(QIODevice::ReadOnly);
        // Queued, so that createRequest() returns and the caller can connect its slots before the
        // signals fire; emitted from the constructor they would reach nobody. With `this` as
        // context, the call is dropped if the reply is deleted first.
        QMetaObject::invokeMethod(
            this,
            [this, error] {
                // The error is stored before errorOccurred is emitted, and the finished flag is
                // set before finished, so a slot that queries the reply finds the state the signal
                // announces.
                setError(error, QStringLiteral("Host %1 not reached").arg(url().host()));
                emit errorOccurred(error);
                setFinished(true);
                emit finished();
            },
            Qt::QueuedConnection);
    }

    // QNetworkReply declares this pure virtual. There is no transfer to stop here, and the queued
    // failure still arrives after an abort.
    void abort() override { }

protected:
    // -1 tells QIODevice that no data is to be had, which fits a request that got no answer.
    qint64 readData(char*, qint64) override { return -1; }
};

// The network as a computer without a connection meets it: every request fails with `error`.
class UnreachingNetwork : public QNetworkAccessManager
{
public:
    explicit UnreachingNetwork(QNetworkReply::NetworkError error)
        : m_error(error)
    { }

protected:
    // The one place where the manager makes its replies, so overriding it keeps requests off the
    // real network. The manager is the reply's parent and deletes it at the latest with itself.
    QNetworkReply* createRequest(Operation, const QNetworkRequest& request, QIODevice*) override
    {
        return new UnreachedReply(request, m_error, this);
    }

private:
    QNetworkReply::NetworkError m_error;
};

} // namespace

// Runs the store against a real local server, with fakes for the sleep inhibitor and the system's
// resources. The served file and its digest are made once for the run; the rest is built afresh by
// init() for every test and every data row. Tests that need another catalog, URL or stored
// settings call makeStore() again. Since transfers advance in the event loop, results are awaited
// with the QTRY macros, while what a call changes at once is compared directly.
class TestModelDownloads : public QObject
{
    Q_OBJECT

    QTemporaryDir m_served;
    // Digest of the served file's true contents. It stays the same when a test lets the catalog
    // size differ, so that size and checksum failures can be told apart.
    QString m_digest;
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<LlamaRuntime> m_runtime;
    std::unique_ptr<LoopbackFileServer> m_server;
    // Is given a reference or pointers to the defaults, the runtime and both fakes. The fakes are
    // declared after it and would be destroyed before it, so cleanup() has to reset the store
    // while they still exist.
    std::unique_ptr<LocalModelStore> m_store;
    FakeSleepInhibitor m_inhibitor;
    FakeSystemResources m_resources;
    // Counts calls of the store's change callback. The tests expect one for an installed model and
    // none for a failed download, however many state changes lie between.
    int m_changes = 0;

    QString servedFile() const { return m_served.filePath(QStringLiteral("served.gguf")); }
    QString modelsFolder() const { return m_folder->filePath(QStringLiteral("Models")); }
    QString installedFile() const { return modelsFolder() + QStringLiteral("/tiny.gguf"); }
    // Has to match the name the store gives its partial file. The many checks that this file is
    // gone mean something only because other tests read its size under the same name.
    QString waitingFile() const { return modelsFolder() + QStringLiteral("/.tiny.partial"); }

    // The catalog entry for the served file. Passing another `sizeBytes` makes the catalog
    // disagree with the server while URL and digest stay right. It reads m_server, so the server
    // has to exist first.
    LocalModelInfo row(qint64 sizeBytes = fileSize) const
    {
        return {
            .id = QStringLiteral("tiny"),
            .name = QStringLiteral("Tiny Test"),
            .strength = QStringLiteral("Small"),
            .downloadURL = QUrl(m_server->url()),
            .fileName = QStringLiteral("tiny.gguf"),
            .sizeBytes = sizeBytes,
            .sha256 = m_digest,
            .memoryGB = 1,
            .isRecommended = true,
            .isCustom = false,
            .colorHex = QStringLiteral("112233"),
        };
    }

    // Builds a store over the same folder, defaults and fakes, and replaces the one before. Stored
    // settings that a test wants loaded are therefore written before this call. The change
    // callback belongs to one store and has to be set again.
    void makeStore(QList<LocalModelInfo> catalog)
    {
        m_store = std::make_unique<LocalModelStore>(
            *m_defaults, modelsFolder(), std::move(catalog), m_runtime.get(), &m_inhibitor, &m_resources);
        m_store->setOnChange([this] { ++m_changes; });
    }

    // Compares the whole contents, not just the size, so a resume that joins the parts at the
    // wrong place is noticed. A file that can't be opened counts as different.
    bool installedFileIsTheServedOne() const
    {
        QFile installed(installedFile());
        QFile served(servedFile());
        return installed.open(QIODevice::ReadOnly) && served.open(QIODevice::ReadOnly)
            && installed.readAll() == served.readAll();
    }

    // The server as the failure messages name it, port included. The port comes from the running
    // server, so it can't be written into the expected texts.
    QString host() const { return QStringLiteral("127.0.0.1:%1").arg(QUrl(m_server->url()).port()); }

    // What a refused size says; `sizes` as the message writes them.
    static QString wrongSize(const QString& from, const QString& sizes)
    {
        return QStringLiteral("The download from %1 has the wrong size (%2): the server offers a different file.")
            .arg(from, sizes);
    }

    // Gets a test into the middle of a transfer. The server should be slowed down first, or the
    // download may be finished before a poll sees it running. A timeout returns from this helper
    // alone: the calling test runs on, already marked as failed.
    void waitForSomeBytes()
    {
        QTRY_VERIFY(m_store->state(QStringLiteral("tiny")).kind == Kind::Downloading
            && m_store->state(QStringLiteral("tiny")).received > 0);
    }

private slots:
    // Runs once before all tests. If no digest comes back, the check fails here and Qt Test skips
    // the tests, rather than letting each fail on its checksum.
    void initTestCase()
    {
        m_digest = test::writePatternFile(servedFile(), fileSize);
        QVERIFY(!m_digest.isEmpty());
    }

    // Runs before each test and each data row. The order matters: the defaults live in the folder,
    // and row() asks the server for its URL, so both exist before makeStore().
    void init()
    {
        m_folder = std::make_unique<QTemporaryDir>();
        m_defaults = std::make_unique<UserDefaults>(m_folder->filePath(QStringLiteral("defaults.json")));
        m_runtime = std::make_unique<LlamaRuntime>();
        m_server = std::make_unique<LoopbackFileServer>(servedFile());
        m_changes = 0;
        // Assigned in place, which empties the records of the previous test while the objects keep
        // the addresses handed to the store.
        m_inhibitor = FakeSleepInhibitor();
        m_resources = FakeSystemResources();
        makeStore({row()});
    }

    // Takes things down in the reverse order of their use: the store goes before the server,
    // runtime and defaults it works with, and the folder last, once nobody has files in it. Qt
    // Test calls this after a failed test too.
    void cleanup()
    {
        m_store.reset();
        m_server.reset();
        m_runtime.reset();
        m_defaults.reset();
        m_folder.reset();
    }

    void aDownloadCompletesAndVerifies()
    {
        m_store->download(QStringLiteral("tiny"));
        // Compared without running the event loop: download() itself switches the state, takes the
        // activity and asks the inhibitor, before a byte has arrived. The total comes from the
        // catalog, as no answer is there yet.
        QCOMPARE(m_store->state(QStringLiteral("tiny")), State::downloading(0, fileSize, 0));
        QVERIFY(m_store->holdsDownloadActivity());
        QCOMPARE(m_inhibitor.held.size(), 1);
        m_store->download(QStringLiteral("tiny")); // already running: nothing more

        QTRY_COMPARE(m_store->state(QStringLiteral("tiny")), State::downloaded());
        QVERIFY(installedFileIsTheServedOne());
        QVERIFY(!QFile::exists(waitingFile()));
        QCOMPARE(m_changes, 1);
        QCOMPARE(m_server->requestCount(), 1);
        QVERIFY(!m_store->holdsDownloadActivity());
        QVERIFY(m_inhibitor.held.isEmpty());
        // `held` is empty again by now, while `reasons` keeps what was asked for. One entry shows
        // that the second download() call did not take the inhibitor again.
        QCOMPARE(m_inhibitor.reasons.size(), 1);
        QCOMPARE(m_store->downloadedModels(), QList<LocalModelInfo> {row()});
    }

    void aDroppedConnectionResumesFromThePartialFile_data()
    {
        QTest::addColumn<bool>("rangesSupported");
        QTest::newRow("server honours ranges") << true;
        // A server that ignores the range sends the file from its first byte. Appending that to
        // the half on disk would give 3,145,728 bytes, so the store has to start the file over to
        // pass the same checks.
        QTest::newRow("server ignores ranges") << false;
    }

    void aDroppedConnectionResumesFromThePartialFile()
    {
        QFETCH(bool, rangesSupported);
        m_server->setRangesSupported(rangesSupported);
        // The connection breaks after 1,048,576 of 2,097,152 bytes. Those have to be on disk by
        // the time the state reads Failed, because the next attempt takes its starting point from
        // them.
        m_server->dropNextResponseAfter(fileSize / 2);
        m_store->download(QStringLiteral("tiny"));
        QTRY_COMPARE(m_store->state(QStringLiteral("tiny")).kind, Kind::Failed);
        const QString message = m_store->state(QStringLiteral("tiny")).message;
        QVERIFY2(message.startsWith(QStringLiteral("The download stopped: ")), qPrintable(message));
        QCOMPARE(QFileInfo(waitingFile()).size(), fileSize / 2);
        QCOMPARE(m_changes, 0);

        m_store->download(QStringLiteral("tiny"));
        QTRY_COMPARE(m_store->state(QStringLiteral("tiny")), State::downloaded());
        QVERIFY(installedFileIsTheServedOne());
        // The network layer may send the first request again on a fresh connection when the old
        // one closes under it; the resume asks for the rest once.
        QList<QByteArray> ranges = m_server->rangeHeaders();
        // The resume asks for "bytes=1048576-": positions count from zero, so the first missing
        // byte has the number of bytes already held. It is taken off the list, and the requests
        // left over must have carried no range.
        QCOMPARE(ranges.takeLast(), "bytes=" + QByteArray::number(fileSize / 2) + "-");
        QVERIFY(!ranges.isEmpty());
        for (const QByteArray& range : std::as_const(ranges))
            QCOMPARE(range, QByteArray());
        QCOMPARE(m_changes, 1);
    }

    void wrongBytesFailVerificationAndInstallNothing()
    {
        // The expected message is about the checksum, not the size, so these bytes pass the size
        // check and are caught by the digest alone. The partial file has to go as well: resuming
        // from it would keep the bad bytes.
        m_server->setWrongBytes(true);
        m_store->download(QStringLiteral("tiny"));
        // Named with the server it came from: a mirror that sends another file can be told from a
        // connection that spoils one.
        QTRY_COMPARE(m_store->state(QStringLiteral("tiny")),
            State::failed(QStringLiteral("The download from %1 was damaged on the way: its SHA-256 checksum doesn’t "
                                         "match. Please try again.")
                              .arg(host())));
        QVERIFY(!QFile::exists(installedFile()));
        QVERIFY(!QFile::exists(waitingFile()));
        QCOMPARE(m_changes, 0);
    }

    void aMissingFileReportsTheStatus()
    {
        m_server->setMissing(true);
        m_store->download(QStringLiteral("tiny"));
        QTRY_COMPARE(m_store->state(QStringLiteral("tiny")),
            State::failed(QStringLiteral("The download stopped: The download server answered with an error (404).")));
        QVERIFY(!QFile::exists(waitingFile()));
        QVERIFY(m_inhibitor.held.isEmpty());

        m_server->setMissing(false);
        m_store->download(QStringLiteral("tiny"));
        QTRY_COMPARE(m_store->state(QStringLiteral("tiny")), State::downloaded());
        // Two requests, both without a range: the error answer left nothing on disk that the
        // second attempt could take for the start of the model.
        QCOMPARE(m_server->rangeHeaders(), (QList<QByteArray> {QByteArray(), QByteArray()}));
    }

    void pauseKeepsTheProgressAndResumes()
    {
        // Slows the server so that the transfer is still under way when pause() is called; at full
        // speed 2 MB over loopback could be complete by then.
        m_server->setDelayPerPiece(20ms);
        m_store->download(QStringLiteral("tiny"));
        waitForSomeBytes();
        m_store->pause(QStringLiteral("tiny"));
        const State paused = m_store->state(QStringLiteral("tiny"));
        QCOMPARE(paused.kind, Kind::Paused);
        QVERIFY(paused.received > 0);
        QCOMPARE(paused.total, fileSize);
        QVERIFY(!m_store->holdsDownloadActivity());
        QVERIFY(m_inhibitor.held.isEmpty());
        // Read after the pause and before the resume, as the next download() writes to this file
        // again. The same number is expected as the starting count and in the range header.
        const qint64 kept = QFileInfo(waitingFile()).size();
        QVERIFY(kept > 0);
        // A refresh leaves a paused download alone.
        m_store->refreshStates();
        QCOMPARE(m_store->state(QStringLiteral("tiny")), paused);

        m_server->setDelayPerPiece(0ms);
        m_store->download(QStringLiteral("tiny"));
        // The resumed transfer counts on from the bytes on disk, with no speed measured yet.
        QCOMPARE(m_store->state(QStringLiteral("tiny")), State::downloading(kept, fileSize, 0));
        QCOMPARE(m_inhibitor.held.size(), 1);
        QTRY_COMPARE(m_store->state(QStringLiteral("tiny")), State::downloaded());
        QVERIFY(installedFileIsTheServedOne());
        QCOMPARE(m_server->rangeHeaders().last(), "bytes=" + QByteArray::number(kept) + "-");
    }

    // Cancels once from the paused state and once in mid-transfer. Both have to delete the partial
    // file, which the three requests without a range at the end confirm: each attempt began from
    // nothing.
    void cancelForgetsTheProgress()
    {
        m_server->setDelayPerPiece(20ms);
        m_store->download(QStringLiteral("tiny"));
        waitForSomeBytes();
        m_store->pause(QStringLiteral("tiny"));
        m_store->cancelDownload(QStringLiteral("tiny"));
        QCOMPARE(m_store->state(QStringLiteral("tiny")), State::notDownloaded());
        QVERIFY(!QFile::exists(waitingFile()));

        m_store->download(QStringLiteral("tiny"));
        waitForSomeBytes();
        m_store->cancelDownload(QStringLiteral("tiny"));
        QCOMPARE(m_store->state(QStringLiteral("tiny")), State::notDownloaded());
        QVERIFY(!m_store->holdsDownloadActivity());
        QVERIFY(m_inhibitor.held.isEmpty());
        QTest::qWait(100); // a stopped transfer changes nothing afterwards
        QCOMPARE(m_store->state(QStringLiteral("tiny")), State::notDownloaded());
        QVERIFY(!QFile::exists(waitingFile()));

        m_server->setDelayPerPiece(0ms);
        m_store->download(QStringLiteral("tiny"));
        QTRY_COMPARE(m_store->state(QStringLiteral("tiny")), State::downloaded());
        QCOMPARE(m_server->rangeHeaders(), (QList<QByteArray> {QByteArray(), QByteArray(), QByteArray()}));
    }

    void notEnoughFreeSpaceRefusesTheDownload_data()
    {
        QTest::addColumn<std::optional<qint64>>("free");
        QTest::addColumn<bool>("refused");
        // The model needs its size and a margin of 500 MB.
        QTest::newRow("exactly size and margin") << std::optional<qint64>(fileSize + 500'000'000) << true;
        // The limit itself is still refused: 2,097,152 + 500,000,000 = 502,097,152 free bytes
        // fail, and 502,097,153 pass. The margin is counted in decimal megabytes.
        QTest::newRow("one byte more") << std::optional<qint64>(fileSize + 500'000'001) << false;
        QTest::newRow("nothing free") << std::optional<qint64>(0) << true;
        // An unknown amount is not the same as zero: without a figure the download is allowed,
        // while a known zero refuses it.
        QTest::newRow("the volume does not say") << std::optional<qint64>() << false;
    }

    void notEnoughFreeSpaceRefusesTheDownload()
    {
        QFETCH(std::optional<qint64>, free);
        QFETCH(bool, refused);
        m_resources.freeBytes = free;
        QCOMPARE(m_store->freeSpace(), free);
        m_store->download(QStringLiteral("tiny"));
        if (refused) {
            QCOMPARE(m_store->state(QStringLiteral("tiny")),
                State::failed(QStringLiteral("Not enough free space. Tiny Test needs %1.").arg(row().sizeText())));
            // The refusal comes before any network traffic and before the inhibitor is asked, so
            // there is nothing to undo afterwards.
            QCOMPARE(m_server->requestCount(), 0);
            QVERIFY(m_inhibitor.reasons.isEmpty());
        } else {
            QTRY_COMPARE(m_store->state(QStringLiteral("tiny")), State::downloaded());
        }
        // Free space is asked for the folder the models go to, which may lie on another volume
        // than the settings or the program.
        QCOMPARE(m_resources.askedPaths.last(), modelsFolder());
    }

    void aFileLargerThanTheCatalogSaysIsStoppedAsDamaged()
    {
        // The catalog now says 524,288 bytes while the server offers four times as much. The store
        // made by init() is replaced before it has started anything.
        makeStore({row(fileSize / 4)});
        m_server->setDelayPerPiece(20ms);
        m_store->download(QStringLiteral("tiny"));
        QTRY_COMPARE(
            m_store->state(QStringLiteral("tiny")), State::failed(wrongSize(host(), "2,097,152 bytes, not 524,288")));
        QVERIFY(!QFile::exists(waitingFile()));
        QVERIFY(!QFile::exists(installedFile()));
        QVERIFY(m_inhibitor.held.isEmpty());
        // Nothing to resume from: the next try starts over.
        m_store->download(QStringLiteral("tiny"));
        // The count starts at 0, which shows that no bytes of the refused file were kept, and the
        // total is the catalog's size rather than the one the server announced.
        QCOMPARE(m_store->state(QStringLiteral("tiny")), State::downloading(0, fileSize / 4, 0));
        m_store->cancelDownload(QStringLiteral("tiny"));
    }

    // A model the user added and an id nobody knows are both passed over silently: no failed
    // state, no request, and the added model stays downloaded.
    void onlyCatalogModelsDownload()
    {
        QVERIFY(QDir().mkpath(modelsFolder()));
        const QString added = m_folder->filePath(QStringLiteral("mine.gguf"));
        QFile file(added);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        const LocalModelInfo model = m_store->addCustomModel(added).value();
        m_store->download(model.id);
        m_store->download(QStringLiteral("no-such-model"));
        QCOMPARE(m_store->state(model.id), State::downloaded());
        QVERIFY(!m_store->holdsDownloadActivity());
        QCOMPARE(m_server->requestCount(), 0);
    }

    // An added model is a file on disk: whatever its stored form says, it is never fetched, and a
    // stored path never becomes a download's destination.
    void anAddedModelFromStoredSettingsNeverDownloads_data()
    {
        QTest::addColumn<QString>("id");
        QTest::newRow("its own id") << "file-0badf00d";
        QTest::newRow("the id of a catalog model") << "tiny";
    }

    void anAddedModelFromStoredSettingsNeverDownloads()
    {
        QFETCH(QString, id);
        const QString userFile = m_folder->filePath(QStringLiteral("mine.gguf"));
        QFile mine(userFile);
        QVERIFY(mine.open(QIODevice::WriteOnly));
        mine.write("my own model");
        mine.close();
        // A copy of the catalog row, so it carries a working URL and file name. Only the custom
        // mark, and in the first data row the id, sets it apart; a store that went by the URL
        // would fetch it.
        LocalModelInfo added = row();
        added.id = id;
        added.isCustom = true;
        // Written straight into the settings, past addCustomModel(), in the form the store loads:
        // the models as a JSON array and their paths by id under a second key. makeStore() then
        // reads both.
        m_defaults->setData(
            QStringLiteral("models.custom.v1"), QByteArray::fromStdString(OrderedJson::array({added.toJson()}).dump()));
        m_defaults->setStringDictionary(QStringLiteral("models.customPaths.v1"), {{id, userFile}});
        makeStore({row()});

        m_store->download(id);
        QCOMPARE(m_server->requestCount(), 0);
        // download() takes the activity before it returns, so this shows a wrongly started
        // transfer at once, without waiting for a request to reach the server.
        QVERIFY(!m_store->holdsDownloadActivity());
        QVERIFY(mine.open(QIODevice::ReadOnly));
        QCOMPARE(mine.readAll(), QByteArray("my own model"));
    }

    // The catalog pins each file's size: a server that sends more sends a damaged file.
    void aDownloadPastItsSizeFailsAndInstallsNothing()
    {
        // One byte short of the served file, 2,097,151 against 2,097,152: the smallest excess
        // there is still has to fail.
        makeStore({row(fileSize - 1)});
        m_store->download(QStringLiteral("tiny"));
        QTRY_COMPARE(m_store->state(QStringLiteral("tiny")).kind, Kind::Failed);
        QCOMPARE(m_store->state(QStringLiteral("tiny")).message, wrongSize(host(), "2,097,152 bytes, not 2,097,151"));
        QVERIFY(!QFile::exists(installedFile()));
        // Nothing in it can be continued from: the waiting file goes at once, not at the next start.
        QVERIFY(!QFile::exists(waitingFile()));
        QVERIFY(!m_store->holdsDownloadActivity());
    }

    // A connection that goes silent is given up after the stall time, saying so (the network may
    // well be up: it is the server that stopped sending), and the download resumes from what
    // arrived.
    void aStalledTransferSaysSoAndResumes()
    {
        // Short enough for a test to sit through. The wait below gets 15 seconds, because the
        // default of the QTRY macros is five and the first half of the file has to arrive as well.
        m_store->setStallTimeout(500ms);
        m_server->stallNextResponseAfter(fileSize / 2);
        m_store->download(QStringLiteral("tiny"));
        QTRY_COMPARE_WITH_TIMEOUT(m_store->state(QStringLiteral("tiny")),
            State::failed(QStringLiteral("The download from %1 stopped receiving data. Try again to continue where it "
                                         "left off.")
                              .arg(host())),
            15000);
        // Unlike a file of the wrong size, a stalled one is kept: what arrived is taken as the
        // right start of the model, and the range header at the end asks for the rest.
        QCOMPARE(QFileInfo(waitingFile()).size(), fileSize / 2);
        QVERIFY(!m_store->holdsDownloadActivity());
        QVERIFY(m_inhibitor.held.isEmpty());

        m_store->download(QStringLiteral("tiny"));
        QTRY_COMPARE(m_store->state(QStringLiteral("tiny")), State::downloaded());
        QVERIFY(installedFileIsTheServedOne());
        QCOMPARE(m_server->rangeHeaders(),
            (QList<QByteArray> {QByteArray(), "bytes=" + QByteArray::number(fileSize / 2) + "-"}));
    }

    // "Offline" is for a network that is down: no name can be looked up, no route found. A server
    // that refuses the connection is reached, and says so in the transport's words.
    void aTransferWithoutANetworkFailsAsOffline_data()
    {
        QTest::addColumn<QNetworkReply::NetworkError>("error");
        QTest::addColumn<ModelDownloadFailure::Kind>("kind");
        QTest::newRow("no name looked up") << QNetworkReply::HostNotFoundError << ModelDownloadFailure::Kind::Offline;
        QTest::newRow("no network session")
            << QNetworkReply::NetworkSessionFailedError << ModelDownloadFailure::Kind::Offline;
        QTest::newRow("the network failed for now")
            << QNetworkReply::TemporaryNetworkFailureError << ModelDownloadFailure::Kind::Offline;
        QTest::newRow("refused by the server")
            << QNetworkReply::ConnectionRefusedError << ModelDownloadFailure::Kind::Broken;
    }

    // Works on ModelDownload directly, because here the network itself is exchanged. It is
    // declared before the download, so it is destroyed after it. The size and both spies are in
    // place before start().
    void aTransferWithoutANetworkFailsAsOffline()
    {
        QFETCH(QNetworkReply::NetworkError, error);
        QFETCH(ModelDownloadFailure::Kind, kind);
        UnreachingNetwork network(error);
        ModelDownload download(network, QUrl(m_server->url()), waitingFile());
        download.setExpectedSize(fileSize);
        QSignalSpy failed(&download, &ModelDownload::failed);
        QSignalSpy finished(&download, &ModelDownload::finished);
        download.start();
        QTRY_COMPARE(failed.size(), 1);
        const auto failure = failed.first().first().value<ModelDownloadFailure>();
        QCOMPARE(failure.kind, kind);
        // Nothing was received, so there is no position to resume from. The URL belongs to a
        // running server, and its request count of 0 shows that the failure came from the replaced
        // network.
        QCOMPARE(failure.resume, std::nullopt);
        QVERIFY(finished.isEmpty());
        QCOMPARE(m_server->requestCount(), 0);
    }

    // A server that announces another size than the catalog pins has another file: the transfer is
    // refused on its announcement, before any of the body is read (this server sends none until the
    // client gives up), and the message says which server and what size.
    void anAnnouncedSizeOtherThanTheFilesIsRefusedBeforeTheBody_data()
    {
        QTest::addColumn<qint64>("catalogSize");
        QTest::addColumn<QString>("sizes");
        QTest::newRow("the server's file is smaller") << fileSize + 1 << "2,097,152 bytes, not 2,097,153";
        QTest::newRow("the server's file is larger") << fileSize - 1 << "2,097,152 bytes, not 2,097,151";
    }

    void anAnnouncedSizeOtherThanTheFilesIsRefusedBeforeTheBody()
    {
        QFETCH(qint64, catalogSize);
        QFETCH(QString, sizes);
        makeStore({row(catalogSize)});
        // With an hour to wait, the stall timeout can't be what ends this transfer; only the
        // announced size is left as a reason.
        m_store->setStallTimeout(1h);
        m_server->stallNextResponseAfter(0);
        QList<State> seen;
        // Serves as the context of the connection. Being declared after `seen`, it is destroyed
        // first and cuts the connection while the list the lambda writes to still exists.
        const QObject watching;
        connect(m_store.get(), &LocalModelStore::statesChanged, &watching,
            [&] { seen.append(m_store->state(QStringLiteral("tiny"))); });

        m_store->download(QStringLiteral("tiny"));
        QTRY_COMPARE(m_store->state(QStringLiteral("tiny")), State::failed(wrongSize(host(), sizes)));
        // Exactly two changes: started with 0 bytes, then failed. A state with received bytes in
        // between would mean that part of the body had been taken in.
        QCOMPARE(seen, (QList<State> {State::downloading(0, catalogSize, 0), m_store->state(QStringLiteral("tiny"))}));
        QVERIFY(!QFile::exists(waitingFile()));
        QVERIFY(!m_store->holdsDownloadActivity());
        QCOMPARE(m_server->requestCount(), 1);
    }

    // A server that does not announce the size is held to the catalog's as its answer arrives:
    // stopped as soon as it sends more, refused when its answer ends short of it. A server on this
    // machine sends faster than the file is written: the download reads no further ahead of its
    // writes than a few megabytes (the system's socket buffers included), and stops as soon.
    void anUnannouncedSizeOtherThanTheFilesIsRefused_data()
    {
        QTest::addColumn<qint64>("sent"); // -1: without end
        QTest::addColumn<QString>("sizes");
        // The message can name no total, as the transfer is stopped once the limit is passed and
        // the true length is not known.
        QTest::newRow("more, without end") << qint64(-1) << "more than 2,097,152 bytes";
        QTest::newRow("less") << fileSize / 2 << "1,048,576 bytes, not 2,097,152";
    }

    void anUnannouncedSizeOtherThanTheFilesIsRefused()
    {
        QFETCH(qint64, sent);
        QFETCH(QString, sizes);
        test::LoopbackHttpServer chunked;
        test::LoopbackResponse answer;
        answer.headers = {{"Content-Type", "application/octet-stream"}};
        // A chunked answer carries no Content-Length, so the client can't compare sizes up front
        // and has to count what arrives.
        answer.framing = test::LoopbackResponse::Framing::Chunked;
        if (sent < 0) {
            answer.body = {{QByteArray(64 * 1024, 'x')}};
            answer.ending = test::LoopbackResponse::Ending::Repeat;
        } else {
            answer.body = {{QByteArray(sent, 'x')}};
        }
        chunked.respondWith(answer);
        LocalModelInfo served = row();
        served.downloadURL = QUrl(chunked.baseUrl() + QStringLiteral("/tiny.gguf"));
        makeStore({served});

        m_store->download(QStringLiteral("tiny"));
        QTRY_COMPARE_WITH_TIMEOUT(m_store->state(QStringLiteral("tiny")),
            State::failed(wrongSize(QStringLiteral("127.0.0.1:%1").arg(chunked.port()), sizes)), 60000);
        QVERIFY(!QFile::exists(waitingFile()));
        QVERIFY(!QFile::exists(installedFile()));
        QVERIFY(!m_store->holdsDownloadActivity());
        // Shows that the connection is really closed and not just ignored. Waiting for this first
        // also means that bytesSent() no longer grows when it is compared.
        QTRY_COMPARE_WITH_TIMEOUT(chunked.openConnections(), 0, 60000);
        // 128 << 20 is 134,217,728 bytes, a wide ceiling over the 2 MB file that leaves room for
        // buffers along the way, yet one that an endless body would pass if it were read on.
        QCOMPARE_LT(chunked.bytesSent(), 128 << 20);
    }

    // An error answer whose body never ends is read only a little: the download fails with the
    // status at once.
    void anEndlessErrorBodyIsNotReadToItsEnd()
    {
        test::LoopbackHttpServer errors;
        // Sends the status at once and then repeats 64 KB of text without end, so a client that
        // collected the error body before reporting would wait until the timeout.
        test::LoopbackResponse endless = test::LoopbackResponse::text(503, QByteArray(64 * 1024, 'x'));
        endless.framing = test::LoopbackResponse::Framing::Chunked;
        endless.ending = test::LoopbackResponse::Ending::Repeat;
        errors.respondWith(endless);
        LocalModelInfo served = row();
        served.downloadURL = QUrl(errors.baseUrl() + QStringLiteral("/tiny.gguf"));
        makeStore({served});
        m_store->download(QStringLiteral("tiny"));
        QTRY_COMPARE_WITH_TIMEOUT(m_store->state(QStringLiteral("tiny")),
            State::failed(QStringLiteral("The download stopped: The download server answered with an error (503).")),
            60000);
        QVERIFY(!QFile::exists(waitingFile()));
        QTRY_COMPARE_WITH_TIMEOUT(errors.openConnections(), 0, 60000);
        QCOMPARE_LT(errors.bytesSent(), 128 << 20);
    }

    // HF_ENDPOINT (a mirror of the model hub) is where the catalog downloads from.
    void theCatalogFollowsTheHubMirror_data()
    {
        QTest::addColumn<QByteArray>("endpoint");
        QTest::addColumn<QString>("hub");
        QTest::newRow("unset") << QByteArray() << "https://huggingface.co/";
        QTest::newRow("a mirror") << QByteArray("http://127.0.0.1:8123") << "http://127.0.0.1:8123/";
        // The mirror's own path has to survive. The row before shows that a missing final slash is
        // added, without which relative paths would replace the last segment.
        QTest::newRow("a mirror with a path")
            << QByteArray("https://mirror.example/hf/") << "https://mirror.example/hf/";
        // An endpoint that is no web address, or names no host, is not an error: the public hub is
        // used as if the variable were unset.
        QTest::newRow("not a web address") << QByteArray("file:///etc") << "https://huggingface.co/";
        QTest::newRow("no host") << QByteArray("http://") << "https://huggingface.co/";
    }

    void theCatalogFollowsTheHubMirror()
    {
        QFETCH(QByteArray, endpoint);
        QFETCH(QString, hub);
        const QByteArray old = qgetenv("HF_ENDPOINT");
        // A null array stands for an unset variable, so it is removed rather than set to an empty
        // value. The same distinction is made when the old value is put back.
        if (endpoint.isNull())
            qunsetenv("HF_ENDPOINT");
        else
            qputenv("HF_ENDPOINT", endpoint);
        // Read once and kept, so the environment can be restored before the first comparison. A
        // failed QCOMPARE returns from the test and would otherwise leave the changed variable to
        // later ones.
        const QUrl found = modelHubURL();
        if (old.isNull())
            qunsetenv("HF_ENDPOINT");
        else
            qputenv("HF_ENDPOINT", old);
        QCOMPARE(found, QUrl(hub));
        const LocalModelInfo first = LocalModelInfo::catalog(found).first();
        QVERIFY(first.downloadURL->toString().startsWith(hub));
    }
};

// Provides an application object and event loop, which the network classes need, without a GUI.
// The .moc include below is required because a class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(TestModelDownloads)
#include "test_model_downloads.moc"
