#pragma once

#include "platform/Keychain.h"

namespace scrivlet {

// Linux desktops never held Scrivlet's legacy keychain items, so there is nothing to move: every
// read finds nothing and every delete has nothing to do.
class LinuxKeychain : public Keychain
{
public:
    using Keychain::Keychain;

    std::optional<QString> read(const QString& account) override;
    void deleteItem(const QString& account) override;
    void deleteAll() override;
};

} // namespace scrivlet
