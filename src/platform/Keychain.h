#pragma once

#include <QString>

#include <memory>
#include <optional>

namespace scrivlet {

// The legacy home of the provider keys: earlier versions kept one item per provider under one
// service, with the provider id as the account and the key as the item's data. The program only
// reads and deletes these items, to move them into the encrypted key file; it never writes one.
// Nothing here fails visibly: a missing item reads as none, deleting one is silent.
class Keychain
{
public:
    explicit Keychain(QString service)
        : m_service(std::move(service))
    { }
    virtual ~Keychain() = default;

    QString service() const { return m_service; }

    // The key kept for `account`, or none (also when the item's data is not UTF-8 text).
    virtual std::optional<QString> read(const QString& account) = 0;
    // Deletes the item of `account`, if there is one.
    virtual void deleteItem(const QString& account) = 0;
    // Deletes every item of the service.
    virtual void deleteAll() = 0;

private:
    QString m_service;
};

// The service the provider keys were kept under.
inline const QString providerKeysKeychainService = QStringLiteral("com.vellumark.Scrivlet.provider-keys");

// The system's keychain of `service`.
std::unique_ptr<Keychain> makeSystemKeychain(const QString& service);

} // namespace scrivlet
