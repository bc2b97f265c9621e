#pragma once

#include <QByteArrayView>
#include <QHash>
#include <QString>

namespace scrivlet {

// The keys of a desktop entry's [Desktop Entry] group with their values, the format's string
// escapes (\s, \n, \t, \r, \\) undone; comments and the other groups are left out.
QHash<QString, QString> desktopEntryGroup(QByteArrayView entry);

} // namespace scrivlet
