#include "core/BuildSettings.h"
#include "engines/SecretStore.h"
#include "engines/SecretStoreCrypto.h"
#include "support/FileInspection.h"
#include "support/PlantedFiles.h"
#include "support/SetAsideCopies.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <nlohmann/json.hpp>

#include <cerrno>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace scrivlet;
using namespace scrivlet::test;
using nlohmann::json;

// The test program's own fchmod and fsync stand in for the C library's (the program's definitions
// win over the shared library's), so a test can look at the temporary key file while it exists:
// fchmod runs right after the file is created, fsync after its contents are written.
namespace {

struct FileWatch
{
    QString folder;
    // The path and mode of each file of `folder` seen at creation and after writing.
    QList<std::pair<QString, mode_t>> created;
    QList<std::pair<QString, mode_t>> written;
    bool failWrites = false;
};
FileWatch* activeWatch = nullptr;

std::optional<std::pair<QString, mode_t>> watchedFile(int descriptor)
{
    if (!activeWatch)
        return std::nullopt;
    const QString path = QFile::symLinkTarget(QStringLiteral("/proc/self/fd/%1").arg(descriptor));
    struct stat status
    {
    };
    if (!path.startsWith(activeWatch->folder + QLatin1Char('/')) || ::fstat(descriptor, &status) != 0)
        return std::nullopt;
    return std::pair(path, mode_t(status.st_mode & 07777));
}

} // namespace

extern "C" int fchmod(int descriptor, mode_t mode) noexcept
{
    if (const auto file = watchedFile(descriptor))
        activeWatch->created.append(*file);
    return int(::syscall(SYS_fchmod, descriptor, mode));
}

extern "C" int fsync(int descriptor)
{
    if (const auto file = watchedFile(descriptor)) {
        activeWatch->written.append(*file);
        if (activeWatch->failWrites) {
            errno = EIO;
            return -1;
        }
    }
    return int(::syscall(SYS_fsync, descriptor));
}

namespace {

const QByteArray thisMachine = "3d1219c7c4c5404aaa1f6d2a48adfda4";
const QMap<QString, QString> twoKeys {{"openai", "sk-proj-Abc123"}, {"anthropic", "sk-ant-ключ-😀"}};

// A key file sealed the way the store seals one, with any plaintext and version.
QByteArray sealedFile(const QByteArray& plaintext, const json& version = 1, const QByteArray& secret = thisMachine)
{
    const QByteArray salt = *SecretStoreCrypto::randomBytes(SecretStoreCrypto::saltSize);
    const QByteArray key = *SecretStoreCrypto::hkdfSha256(secret, salt, QByteArray(build::keyHkdfLabel));
    const QByteArray sealed = *SecretStoreCrypto::seal(key, plaintext);
    const json envelope
        = {{"version", version}, {"salt", salt.toBase64().toStdString()}, {"sealed", sealed.toBase64().toStdString()}};
    return QByteArray::fromStdString(envelope.dump());
}

void writeFile(const QString& path, const QByteArray& contents)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(contents);
}

} // namespace

class TestSecretStore : public QObject
{
    Q_OBJECT

private:
    QString freshPath() { return m_folder.filePath(QStringLiteral("keys-%1/provider-keys").arg(++m_counter)); }

    QTemporaryDir m_folder;
    int m_counter = 0;

private slots:
    void twoSavesOfOneDictionaryGiveTwoFilesThatBothOpenToIt()
    {
        const QString path = freshPath();
        SecretStore store(path, thisMachine);
        QVERIFY(store.values().isEmpty());

        QCOMPARE(store.save(twoKeys), std::nullopt);
        const QByteArray first = contentsOf(path);
        QCOMPARE(SecretStore(path, thisMachine).values(), twoKeys);
        QCOMPARE(store.save(twoKeys), std::nullopt);
        const QByteArray second = contentsOf(path);
        QCOMPARE(SecretStore(path, thisMachine).values(), twoKeys);
        QVERIFY(first != second);
        // Saving leaves the store's own values to its owner.
        QVERIFY(store.values().isEmpty());

        // The envelope: a version 1, a 32-byte salt, and nonce ‖ ciphertext ‖ tag; no key in clear.
        const json envelope = json::parse(second.toStdString());
        QCOMPARE(envelope.size(), size_t(3));
        QVERIFY(envelope["version"].is_number_integer());
        QCOMPARE(envelope["version"].get<int>(), 1);
        const QByteArray salt = QByteArray::fromBase64(QByteArray::fromStdString(envelope["salt"].get<std::string>()));
        const QByteArray sealed
            = QByteArray::fromBase64(QByteArray::fromStdString(envelope["sealed"].get<std::string>()));
        QCOMPARE(salt.size(), 32);
        const QByteArray key = *SecretStoreCrypto::hkdfSha256(thisMachine, salt, QByteArray(build::keyHkdfLabel));
        const std::optional<QByteArray> plaintext = SecretStoreCrypto::open(key, sealed);
        QVERIFY(plaintext.has_value());
        QCOMPARE(sealed.size(), 12 + plaintext->size() + 16);
        QVERIFY(json::parse(plaintext->toStdString())
            == json({{"openai", "sk-proj-Abc123"}, {"anthropic", "sk-ant-ключ-😀"}}));
        QVERIFY(!second.contains("sk-proj"));
    }

    void savingAnEmptyDictionaryDeletesTheFile()
    {
        const QString path = freshPath();
        SecretStore store(path, thisMachine);
        QCOMPARE(store.save(twoKeys), std::nullopt);
        QVERIFY(QFile::exists(path));

        QCOMPARE(store.save({}), std::nullopt);
        QVERIFY(!QFile::exists(path));
        QVERIFY(SecretStore(path, thisMachine).values().isEmpty());
        // Deleting a file that is not there is no failure either.
        QCOMPARE(store.save({}), std::nullopt);
    }

    void removeAllForgetsTheKeysAndTheFile()
    {
        const QString path = freshPath();
        SecretStore(path, thisMachine).save(twoKeys);
        SecretStore store(path, thisMachine);
        QCOMPARE(store.value("openai"), std::optional<QString>("sk-proj-Abc123"));
        QCOMPARE(store.value("groq"), std::nullopt);

        QVERIFY(plantEarlierCopies(path));
        QCOMPARE(store.removeAll(), std::nullopt);
        QVERIFY(store.values().isEmpty());
        QVERIFY(!QFile::exists(path));
        QVERIFY(setAsideCopies(path).isEmpty());
        // Nothing left to remove is no failure either.
        QCOMPARE(store.removeAll(), std::nullopt);
    }

    // A key file the disk will not delete is a failure, and its keys stay known: they are still
    // there at the next start.
    void aRefusedRemovalKeepsTheKeys()
    {
        const QString path = freshPath();
        SecretStore store(path, thisMachine);
        QCOMPARE(store.save(twoKeys), std::nullopt);
        store.setValues(twoKeys);
        QVERIFY(blockFolder(path));
        const std::optional<SecretStoreError> error = store.removeAll();
        QVERIFY(restoreFolder(path));
        QVERIFY(error);
        QCOMPARE(error->kind, SecretStoreError::Kind::Remove);
        QVERIFY2(error->message.startsWith(QStringLiteral("Your API keys couldn’t be removed. Could not remove “")),
            qPrintable(error->message));
        QVERIFY(!error->message.contains(QStringLiteral("sk-proj")));
        QCOMPARE(store.values(), twoKeys);
        QCOMPARE(SecretStore(path, thisMachine).values(), twoKeys);
    }

    void versionTwoOpens()
    {
        const QString path = freshPath();
        QDir().mkpath(QFileInfo(path).path());
        writeFile(path, sealedFile(R"({"groq":"gsk_1"})", 2));
        QCOMPARE(SecretStore(path, thisMachine).values(), (QMap<QString, QString> {{"groq", "gsk_1"}}));
    }

    void damagedOrForeignFilesOpenAsEmpty_data()
    {
        QTest::addColumn<QByteArray>("contents");

        const QByteArray good = sealedFile(R"({"openai":"sk-1"})");
        json envelope = json::parse(good.toStdString());
        const QByteArray sealed
            = QByteArray::fromBase64(QByteArray::fromStdString(envelope["sealed"].get<std::string>()));

        json shortBox = envelope;
        shortBox["sealed"] = sealed.left(27).toBase64().toStdString();
        QTest::newRow("27-byte sealed box") << QByteArray::fromStdString(shortBox.dump());

        json flippedTag = envelope;
        QByteArray altered = sealed;
        altered[altered.size() - 1] = char(altered.at(altered.size() - 1) ^ 0x01);
        flippedTag["sealed"] = altered.toBase64().toStdString();
        QTest::newRow("flipped tag byte") << QByteArray::fromStdString(flippedTag.dump());

        QTest::newRow("another machine") << sealedFile(R"({"openai":"sk-1"})", 1, "0123456789abcdef0123456789abcdef");
        QTest::newRow("a number among the values") << sealedFile(R"({"openai":"sk-1","groq":5})");
        QTest::newRow("plaintext not an object") << sealedFile(R"(["sk-1"])");
        QTest::newRow("version not an integer") << sealedFile(R"({"openai":"sk-1"})", "1");
        json noVersion = envelope;
        noVersion.erase("version");
        QTest::newRow("no version") << QByteArray::fromStdString(noVersion.dump());
        json badBase64 = envelope;
        badBase64["salt"] = "not base64!";
        QTest::newRow("salt not base64") << QByteArray::fromStdString(badBase64.dump());
        QTest::newRow("truncated file") << good.left(good.size() / 2);
        QTest::newRow("empty file") << QByteArray();
    }

    void damagedOrForeignFilesOpenAsEmpty()
    {
        QFETCH(QByteArray, contents);
        const QString path = freshPath();
        QDir().mkpath(QFileInfo(path).path());
        writeFile(path, contents);
        SecretStore store(path, thisMachine);
        QVERIFY(store.values().isEmpty());

        // The next save keeps the unreadable file aside, as it was, before it writes its own: keys
        // sealed on another machine still open there.
        QCOMPARE(store.save({{"openai", "sk-2"}}), std::nullopt);
        QCOMPARE(SecretStore(path, thisMachine).values(), (QMap<QString, QString> {{"openai", "sk-2"}}));
        QVERIFY(store.setAsidePath().startsWith(path + QStringLiteral(".unreadable-")));
        QCOMPARE(contentsOf(store.setAsidePath()), contents);
    }

    void planted_data() { addPlantedRows(); }

    // What is not a key file is neither waited on nor read into memory; the next save keeps it aside.
    void planted()
    {
        QFETCH(Planted, planted);
        const QString path = freshPath();
        QDir().mkpath(QFileInfo(path).path());
        QVERIFY(plant(planted, path));
        SecretStore store(path, thisMachine);
        QVERIFY(store.values().isEmpty());
        QCOMPARE(store.save({{"openai", "sk-2"}}), std::nullopt);
        QVERIFY(isPlanted(planted, store.setAsidePath()));
        QCOMPARE(SecretStore(path, thisMachine).values(), (QMap<QString, QString> {{"openai", "sk-2"}}));
    }

    void theFileIsOwnerOnlyAtEveryMoment()
    {
        const QString path = freshPath();
        const QString folder = QFileInfo(path).path();
        QDir().mkpath(folder);
        // An old file readable by all, and a umask that would let a careless writer leave the new
        // one that way too.
        writeFile(path, "old");
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0644) == 0);
        const mode_t oldMask = ::umask(0);
        FileWatch watch {.folder = QFileInfo(folder).canonicalFilePath()};
        activeWatch = &watch;
        const auto saved = SecretStore(path, thisMachine).save(twoKeys);
        activeWatch = nullptr;
        ::umask(oldMask);

        QCOMPARE(saved, std::nullopt);
        QCOMPARE(watch.created.size(), 1);
        QCOMPARE(watch.written.size(), 1);
        const auto [temporaryPath, creationMode] = watch.created.first();
        QVERIFY2(temporaryPath != QFileInfo(path).canonicalFilePath(), "written under another name first");
        QCOMPARE(creationMode, mode_t(0600));
        QCOMPARE(watch.written.first(), std::pair(temporaryPath, mode_t(0600)));
        QCOMPARE(modeOf(path), mode_t(0600));
        QVERIFY(!QFile::exists(temporaryPath));
        // The product folder the store creates is the owner's alone too.
        const QString productFile = m_folder.filePath(QStringLiteral("fresh/Scrivlet/provider-keys"));
        SecretStore(productFile, thisMachine);
        QCOMPARE(modeOf(QFileInfo(productFile).path()), mode_t(0700));
    }

    void aFailedWriteLeavesTheOldFile()
    {
        const QString path = freshPath();
        SecretStore store(path, thisMachine);
        QCOMPARE(store.save({{"openai", "sk-old"}}), std::nullopt);
        const QByteArray before = contentsOf(path);

        FileWatch watch {.folder = QFileInfo(QFileInfo(path).path()).canonicalFilePath(), .failWrites = true};
        activeWatch = &watch;
        const std::optional<SecretStoreError> error = store.save({{"openai", "sk-new-secret"}});
        activeWatch = nullptr;

        QVERIFY(error.has_value());
        QCOMPARE(error->kind, SecretStoreError::Kind::Write);
        QVERIFY(error->message.startsWith("Your API keys couldn’t be saved."));
        QVERIFY(!error->message.contains("sk-new-secret"));
        QCOMPARE(contentsOf(path), before);
        QCOMPARE(QDir(QFileInfo(path).path()).entryList(QDir::Files | QDir::Hidden), QStringList {"provider-keys"});
    }

    void theMachineSecretIsTheFirstMachineIdFound()
    {
        const QString present = m_folder.filePath("machine-id");
        const QString blank = m_folder.filePath("blank-machine-id");
        writeFile(present, "0f1e2d3c4b5a69788796a5b4c3d2e1f0\n");
        writeFile(blank, "\n");
        const QString missing = m_folder.filePath("missing");

        QCOMPARE(
            SecretStore::readMachineSecret({missing, blank, present}), QByteArray("0f1e2d3c4b5a69788796a5b4c3d2e1f0"));
        QCOMPARE(SecretStore::readMachineSecret({missing, blank}), QByteArray(build::keyFallbackSecret));
        QCOMPARE(SecretStore::machineSecret(), SecretStore::machineSecret());
        QVERIFY(!SecretStore::machineSecret().isEmpty());
    }

    // Known answers from RFC 5869 (test case 1) and from an independent AES-GCM implementation.
    void theSealingMatchesTheStandards()
    {
        const QByteArray keyMaterial(22, '\x0b');
        const QByteArray salt = QByteArray::fromHex("000102030405060708090a0b0c");
        const QByteArray info = QByteArray::fromHex("f0f1f2f3f4f5f6f7f8f9");
        QCOMPARE(SecretStoreCrypto::hkdfSha256(keyMaterial, salt, info, 42)->toHex(),
            QByteArray("3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf34007208d5b887185865"));

        QByteArray key;
        for (int byte = 0; byte < 32; ++byte)
            key.append(char(byte));
        QByteArray nonce;
        for (int byte = 100; byte < 112; ++byte)
            nonce.append(char(byte));
        const QByteArray expected = QByteArray::fromHex("6465666768696a6b6c6d6e6f3339b1161c8737f71c587d9bb1481e9831b624"
                                                        "77886cae9681f1d34fd9e53150b6951dfe");
        QCOMPARE(SecretStoreCrypto::seal(key, R"({"openai":"sk-test"})", nonce), std::optional(expected));
        QCOMPARE(SecretStoreCrypto::open(key, expected), std::optional(QByteArray(R"({"openai":"sk-test"})")));
    }
};

QTEST_GUILESS_MAIN(TestSecretStore)
#include "test_secret_store.moc"
