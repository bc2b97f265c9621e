#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

// The copies a store keeps of a file it could not read ("<name>.unreadable-<time>" beside it).
namespace scrivlet::test {

// The names of the copies kept beside `path`, links and folders included.
inline QStringList setAsideCopies(const QString& path)
{
    // Read straight from the folder: QDir leaves out some kinds of entry (a link to a device).
    const QFileInfo info(path);
    const QString prefix = info.fileName() + QStringLiteral(".unreadable-");
    QStringList names;
    DIR* folder = ::opendir(QFile::encodeName(info.absolutePath()).constData());
    if (!folder)
        return names;
    while (const dirent* entry = ::readdir(folder)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (name.startsWith(prefix))
            names.append(name);
    }
    ::closedir(folder);
    names.sort();
    return names;
}

// Copies left by earlier starts beside `path`: a file, a link to /dev/zero and a second file. True
// when all three were made.
inline bool plantEarlierCopies(const QString& path)
{
    QFile file(path + QStringLiteral(".unreadable-20250101-090000-000"));
    if (!file.open(QIODevice::WriteOnly) || file.write("[{\"text\":") < 0)
        return false;
    file.close();
    QFile second(path + QStringLiteral(".unreadable-20250101-090000-000-2"));
    if (!second.open(QIODevice::WriteOnly))
        return false;
    second.close();
    const QByteArray link = QFile::encodeName(path + QStringLiteral(".unreadable-20250102-090000-000"));
    return ::symlink("/dev/zero", link.constData()) == 0;
}

// Writes `bytes` as the file at `path`.
inline bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Puts a plain file where the folder of `path` was (moved to "<folder>-moved"), so that nothing in it
// can be written or removed; `restore` puts the folder back.
inline bool blockFolder(const QString& path)
{
    const QString folder = QFileInfo(path).absolutePath();
    return QDir().rename(folder, folder + QStringLiteral("-moved")) && writeBytes(folder, "not a folder");
}

inline bool restoreFolder(const QString& path)
{
    const QString folder = QFileInfo(path).absolutePath();
    return QFile::remove(folder) && QDir().rename(folder + QStringLiteral("-moved"), folder);
}

} // namespace scrivlet::test
