#pragma once

#include <QString>
#include <QTemporaryDir>

namespace scrivlet::testing {

// Paths of settings files that do not exist yet, each new, all in one temporary folder removed
// with this object. A test opens a UserDefaults on one to start from an empty store.
class SettingsFiles
{
public:
    QString freshPath() { return m_folder.filePath(QStringLiteral("defaults-%1.json").arg(++m_counter)); }

private:
    QTemporaryDir m_folder;
    int m_counter = 0;
};

} // namespace scrivlet::testing
