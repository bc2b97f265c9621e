/*
 * A keychain that holds nothing: reads find no value, deletions do nothing, and the factory still
 * returns an object.
 */
#include "platform/linux/KeychainLinux.h"

namespace scrivlet {

std::optional<QString> LinuxKeychain::read(const QString&)
{
    return std::nullopt;
}

void LinuxKeychain::deleteItem(const QString&)
{ }

void LinuxKeychain::deleteAll()
{ }

std::unique_ptr<Keychain> makeSystemKeychain(const QString& service)
{
    return std::make_unique<LinuxKeychain>(service);
}

} // namespace scrivlet
