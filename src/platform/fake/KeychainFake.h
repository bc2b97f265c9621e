#pragma once

#include "platform/Keychain.h"

#include <QByteArray>
#include <QMap>
#include <QStringList>

namespace scrivlet {

// A keychain whose items a test sets up as raw data, and which records every call made to it.
class FakeKeychain : public Keychain
{
public:
    using Keychain::Keychain;

    // account → the item's data, as the system would hand it back.
    QMap<QString, QByteArray> items;
    // Every account read or deleted, in call order; and how often deleteAll() ran.
    QStringList reads;
    QStringList deletions;
    int deleteAllCount = 0;

    std::optional<QString> read(const QString& account) override;
    void deleteItem(const QString& account) override;
    void deleteAll() override;
};

} // namespace scrivlet
