/*
 * Logs each call before touching the items, so reads and deletions of missing accounts are
 * recorded too.
 */
#include "platform/fake/KeychainFake.h"

#include <QStringDecoder>

namespace scrivlet {

std::optional<QString> FakeKeychain::read(const QString& account)
{
    reads.append(account);
    const auto item = items.constFind(account);
    if (item == items.cend())
        return std::nullopt;
    // Stateless makes a sequence cut off at the end an error, so it reads like a missing item.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(*item);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

void FakeKeychain::deleteItem(const QString& account)
{
    deletions.append(account);
    items.remove(account);
}

void FakeKeychain::deleteAll()
{
    ++deleteAllCount;
    items.clear();
}

} // namespace scrivlet
