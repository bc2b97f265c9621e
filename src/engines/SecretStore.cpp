/*
 * Keeps a map of API keys in one encrypted file, with a copy in memory. The constructor settles
 * the path, reads the file and records in m_keepAside whether something was there that would not
 * open. save() acts on that flag first, then turns the given map into JSON, seals it under a newly
 * derived key and writes an envelope that open() takes apart in reverse. Since save() leaves the
 * in-memory map alone, its caller follows a successful save with setValues().
 */
#include "engines/SecretStore.h"

#include "core/AtomicFile.h"
#include "core/BuildSettings.h"
#include "core/ProductFolders.h"
#include "core/StoredFile.h"
#include "engines/SecretStoreCrypto.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <nlohmann/json.hpp>

namespace scrivlet {
namespace {

using nlohmann::json;

const QString keyFileName = QStringLiteral("provider-keys");
constexpr int writtenVersion = 1;
// A key file holds a few short keys; anything much larger is not one.
constexpr qint64 largestFileSize = 1 << 20;

// Strict decoding: by default Qt skips characters outside the alphabet, so a damaged field would
// yield wrong bytes instead of none. The string check comes first because get_ref() throws on
// another JSON type.
std::optional<QByteArray> fromBase64(const json& value)
{
    if (!value.is_string())
        return std::nullopt;
    const std::string& text = value.get_ref<const std::string&>();
    auto decoded = QByteArray::fromBase64Encoding(
        QByteArray::fromStdString(text), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return *decoded;
}

// A failed derivation becomes an empty array. SecretStoreCrypto::seal() and open() refuse a key
// that is not 32 bytes long, so the failure surfaces there and nothing is sealed under an empty
// key.
QByteArray storeKey(const QByteArray& machineSecret, const QByteArray& salt)
{
    return SecretStoreCrypto::hkdfSha256(machineSecret, salt, QByteArray(build::keyHkdfLabel)).value_or(QByteArray());
}

// One value that is not a string rejects the whole object. Skipping just that entry would make the
// file count as opened, and the next save would then drop the entry without keeping the old file
// aside.
std::optional<QMap<QString, QString>> decodeValues(const QByteArray& plaintext)
{
    const json object = json::parse(plaintext.cbegin(), plaintext.cend(), nullptr, false);
    if (!object.is_object())
        return std::nullopt;
    QMap<QString, QString> values;
    for (const auto& [providerID, key] : object.items()) {
        if (!key.is_string())
            return std::nullopt;
        values.insert(QString::fromStdString(providerID), QString::fromStdString(key.get<std::string>()));
    }
    return values;
}

// With an empty detail the text would end in a space after "saved."; trimmed() takes it off.
SecretStoreError failure(SecretStoreError::Kind kind, const QString& detail)
{
    return {kind, QStringLiteral("Your API keys couldn’t be saved. %1").arg(detail).trimmed()};
}

SecretStoreError removalFailure(const QString& detail)
{
    return {
        SecretStoreError::Kind::Remove, QStringLiteral("Your API keys couldn’t be removed. %1").arg(detail).trimmed()};
}

} // namespace

SecretStore::SecretStore(std::optional<QString> keyFilePath, std::optional<QByteArray> machineSecret)
    : m_machineSecret(std::move(machineSecret))
{
    if (keyFilePath) {
        m_filePath = *keyFilePath;
        ProductFolders::ensurePrivateFolder(QFileInfo(m_filePath).absolutePath());
    } else {
        m_filePath = ProductFolders::dataFolder() + QLatin1Char('/') + keyFileName;
    }
    // Leftover temporary files go before the read, and m_filePath must be set by now because both
    // this call and open() work from it.
    removeStaleTemporaryFiles(m_filePath);
    std::optional<QMap<QString, QString>> stored = open();
    // open() gives none only when something is there that it cannot use; a missing file gives an
    // empty map. So a first start leaves the flag false, while a damaged file sets it and still
    // starts with no keys.
    m_keepAside = !stored;
    m_values = std::move(stored).value_or(QMap<QString, QString>());
}

std::optional<QString> SecretStore::value(const QString& providerID) const
{
    const auto found = m_values.constFind(providerID);
    if (found == m_values.cend())
        return std::nullopt;
    return *found;
}

std::optional<QMap<QString, QString>> SecretStore::open() const
{
    const StoredFileContents file = readStoredFile(m_filePath, largestFileSize);
    // Missing is the one kind that counts as a valid empty store. Every other kind but Read
    // returns none, which makes the next save move the file aside first.
    if (file.kind == StoredFileContents::Kind::Missing)
        return QMap<QString, QString>();
    if (file.kind != StoredFileContents::Kind::Read)
        return std::nullopt;
    const QByteArray& contents = file.bytes;
    // With exceptions turned off, text that is not JSON parses to a discarded value, which fails
    // the is_object() test below. The contains() tests must precede each [] because reading an
    // absent member of a const object is undefined.
    const json envelope = json::parse(contents.cbegin(), contents.cend(), nullptr, false);
    // Any version is read: the sealing, not the number, decides whether the file opens.
    if (!envelope.is_object() || !envelope.contains("version") || !envelope["version"].is_number_integer()
        || !envelope.contains("salt") || !envelope.contains("sealed"))
        return std::nullopt;
    const std::optional<QByteArray> salt = fromBase64(envelope["salt"]);
    const std::optional<QByteArray> sealed = fromBase64(envelope["sealed"]);
    // The shortest possible box is 12 + 16 = 28 bytes, a nonce and a tag around no ciphertext. A
    // shorter one is turned away before a key is derived.
    if (!salt || !sealed || sealed->size() < SecretStoreCrypto::nonceSize + SecretStoreCrypto::tagSize)
        return std::nullopt;

    QByteArray key = storeKey(secret(), *salt);
    std::optional<QByteArray> plaintext = SecretStoreCrypto::open(key, *sealed);
    // The key is wiped before the result is looked at, so both outcomes leave no derived key in
    // this buffer.
    SecretStoreCrypto::wipe(key);
    if (!plaintext)
        return std::nullopt;
    std::optional<QMap<QString, QString>> values = decodeValues(*plaintext);
    SecretStoreCrypto::wipe(*plaintext);
    return values;
}

std::optional<SecretStoreError> SecretStore::keepUnreadableFileAside()
{
    if (!m_keepAside)
        return std::nullopt;
    // exists() follows links and is false for one whose target is gone, so isSymLink() catches
    // that case. If the file has vanished since it was read, there is nothing to move and the flag
    // is simply cleared.
    if (QFileInfo::exists(m_filePath) || QFileInfo(m_filePath).isSymLink()) {
        const QString aside = setUnreadableFileAside(m_filePath, QDateTime::currentDateTimeUtc());
        if (aside.isEmpty())
            return failure(SecretStoreError::Kind::Write,
                QStringLiteral("The unreadable key file “%1” could not be kept aside.").arg(m_filePath));
        m_setAsidePath = aside;
    }
    // Reached only when nothing is left at the path to protect. An error returns earlier with the
    // flag still set, so the next save tries the move again.
    m_keepAside = false;
    return std::nullopt;
}

std::optional<SecretStoreError> SecretStore::save(const QMap<QString, QString>& values)
{
    // Keys that did not open here may still open where they were sealed: never overwrite them.
    if (auto error = keepUnreadableFileAside())
        return error;
    if (values.isEmpty()) {
        QFile file(m_filePath);
        // remove() also fails when there is no file, which is the wanted end state; only a file
        // that still exists makes this an error.
        if (!file.remove() && QFileInfo::exists(m_filePath))
            return failure(SecretStoreError::Kind::Write, file.errorString());
        return std::nullopt;
    }

    json object = json::object();
    for (auto entry = values.cbegin(); entry != values.cend(); ++entry)
        object[entry.key().toStdString()] = entry.value().toStdString();
    QByteArray plaintext;
    // dump() throws on a string that is not valid UTF-8; here that becomes an error value, before
    // the file on disk is touched.
    try {
        plaintext = QByteArray::fromStdString(object.dump());
    } catch (const json::exception&) {
        return failure(SecretStoreError::Kind::Encoding, QString());
    }

    const std::optional<QByteArray> salt = SecretStoreCrypto::randomBytes(SecretStoreCrypto::saltSize);
    // Without a salt the key stays empty, seal() refuses it and the function returns below. That
    // is why salt can be dereferenced for the envelope without a check of its own.
    QByteArray key = salt ? storeKey(secret(), *salt) : QByteArray();
    const std::optional<QByteArray> sealed = SecretStoreCrypto::seal(key, plaintext);
    SecretStoreCrypto::wipe(key);
    SecretStoreCrypto::wipe(plaintext);
    if (!sealed)
        return failure(SecretStoreError::Kind::Encryption, QString());

    const json envelope = {
        {"version", writtenVersion},
        {"salt", salt->toBase64().toStdString()},
        {"sealed", sealed->toBase64().toStdString()},
    };
    // Created owner-only from its first byte, then renamed over the old file: there is no moment
    // at which a wider mode, or half a file, exists.
    if (const auto error = writeFileAtomically(m_filePath, QByteArray::fromStdString(envelope.dump()), 0600))
        return failure(SecretStoreError::Kind::Write, error->message);
    return std::nullopt;
}

std::optional<SecretStoreError> SecretStore::removeAll()
{
    // Forgetting every key includes the ones that could not be read, and the copies of unreadable
    // key files kept aside by earlier saves.
    const std::optional<FileWriteError> file = removeStoredFile(m_filePath);
    const std::optional<FileWriteError> copies = removeSetAsideCopies(m_filePath);
    if (!copies)
        m_setAsidePath.clear();
    if (file)
        return removalFailure(file->message);
    // From here the key file itself is gone, so the keys in memory go too, even when a copy could
    // not be deleted and an error is still returned.
    m_values.clear();
    m_keepAside = false;
    return copies ? std::optional(removalFailure(copies->message)) : std::nullopt;
}

QByteArray SecretStore::readMachineSecret(const QStringList& candidates)
{
    for (const QString& path : candidates) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // The bytes feed the key derivation exactly as returned, so trimming keeps a trailing
        // newline from changing the key. A file that is unreadable, empty or all whitespace passes
        // the turn to the next candidate.
        const QByteArray id = file.readAll().trimmed();
        if (!id.isEmpty())
            return id;
    }
    return QByteArray(build::keyFallbackSecret);
}

QByteArray SecretStore::machineSecret()
{
    // A function-local static is set once, on the first call, so each save and open in this
    // process that relies on it derives from the same bytes.
    static const QByteArray secret
        = readMachineSecret({QStringLiteral("/etc/machine-id"), QStringLiteral("/var/lib/dbus/machine-id")});
    return secret;
}

QByteArray SecretStore::secret() const
{
    return m_machineSecret ? *m_machineSecret : machineSecret();
}

} // namespace scrivlet
