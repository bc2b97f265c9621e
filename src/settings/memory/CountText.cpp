/*
 * Picks the noun by comparing with 1, so -1 takes the plural.
 */
#include "settings/memory/CountText.h"

namespace scrivlet {

QString countText(qint64 count, const QString& singular, const QString& plural)
{
    return QString::number(count) + u' ' + (count == 1 ? singular : plural);
}

} // namespace scrivlet
