#pragma once

#include <QString>

namespace scrivlet {

// "1 memory", "0 memories", "12 memories": the number in plain digits and the singular word for
// exactly one.
QString countText(qint64 count, const QString& singular, const QString& plural);

} // namespace scrivlet
