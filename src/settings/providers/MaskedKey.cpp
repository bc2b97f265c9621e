#include "settings/providers/MaskedKey.h"

#include <algorithm>

namespace scrivlet {

QString maskedKey(const QString& key)
{
    const QChar bullet(0x2022);
    const qsizetype length = key.size();
    if (length < 9)
        return QString(length, bullet);
    qsizetype head = std::min<qsizetype>(length / 4, 4);
    if (key.startsWith(QLatin1String("sk-ant-")))
        head = 7;
    else if (key.startsWith(QLatin1String("sk-or-")))
        head = 6;
    const QString eight(8, bullet);
    // A short key with a long prefix would show most of itself, or characters twice.
    if (head + 4 > length / 4)
        return eight;
    return key.left(head) + eight + key.right(4);
}

} // namespace scrivlet
