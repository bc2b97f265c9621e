#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace scrivlet {

// Why the key file could not be written. The message is for the user and never holds a key.
struct SecretStoreError
{
    // `Malformed`: the key itself cannot go into a request (a line break or another control
    // character inside it); nothing was written. `Remove`: the file, or a copy kept aside, is
    // still there after removing every key.
    enum class Kind { Encoding, Encryption, Write, Malformed, Remove };
    Kind kind;
    QString message;

    bool operator==(const SecretStoreError&) const = default;
};

// The user's API keys, provider id → key, kept in one small encrypted file bound to this machine:
// AES-256-GCM under a key derived with HKDF-SHA256 from the machine id and a salt that is new for
// every write. The file is
//
//     {"salt": "<32 bytes, base64>", "sealed": "<nonce ‖ ciphertext ‖ tag, base64>", "version": 1}
//
// and its plaintext is the JSON object of the keys. A missing, damaged or foreign file (another
// machine, another build's label) opens as empty; before the next save replaces a file that exists
// but did not open, that file is renamed "provider-keys.unreadable-<UTC time>", so keys the user
// may still recover (on the machine that sealed them) are never overwritten. Only a regular file of
// a sane size is read. The file is never readable by anyone but its owner, not even for a moment.
class SecretStore
{
public:
    // The key file is `keyFilePath`, or "provider-keys" in the product's data folder when none is
    // given; its folder is created (owner-only) and the file is read now. `machineSecret` stands in
    // for this machine's id (tests seal files as if on another machine). Never fails.
    explicit SecretStore(
        std::optional<QString> keyFilePath = std::nullopt, std::optional<QByteArray> machineSecret = std::nullopt);

    QString filePath() const { return m_filePath; }

    // The keys as last read or as the owner last set them after a successful save.
    const QMap<QString, QString>& values() const { return m_values; }
    void setValues(QMap<QString, QString> values) { m_values = std::move(values); }
    // From `values()`; the file is not read again.
    std::optional<QString> value(const QString& providerID) const;

    // Writes `values` to the file, or deletes the file when `values` is empty. A failed write or
    // deletion leaves the old file as it was. Does not change `values()`. A file that did not open is kept
    // aside first (see above); when that fails nothing is written.
    std::optional<SecretStoreError> save(const QMap<QString, QString>& values);

    // Where an unreadable key file was moved by a save, or empty.
    QString setAsidePath() const { return m_setAsidePath; }

    // Deletes the file and every copy of an unreadable key file kept aside beside it, and empties
    // `values()`; a missing file is no error. When the file stays, `values()` stay as they are, since
    // the keys come back from it at the next start.
    std::optional<SecretStoreError> removeAll();

    // This machine's secret: the first non-empty machine-id file of `candidates`, trimmed, else
    // the built-in fallback. `machineSecret()` reads the system's files once per process.
    static QByteArray readMachineSecret(const QStringList& candidates);
    static QByteArray machineSecret();

private:
    // The keys in the file; none when a file is there but does not open.
    std::optional<QMap<QString, QString>> open() const;
    QByteArray secret() const;
    std::optional<SecretStoreError> keepUnreadableFileAside();

    QString m_filePath;
    std::optional<QByteArray> m_machineSecret;
    QMap<QString, QString> m_values;
    bool m_keepAside = false;
    QString m_setAsidePath;
};

} // namespace scrivlet
