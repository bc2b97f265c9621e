/*
 * Reads stored files under a size limit, moves unreadable ones aside under a timestamped name, and
 * deletes files and their set-aside copies. Reading distinguishes a missing file from an
 * unreadable one, so a caller can treat a first start differently from damaged data. The set-aside
 * name and the prefix used for removal share the ".unreadable-" marker and must change together.
 */
#include "core/StoredFile.h"

#include <QFile>
#include <QFileInfo>
#include <QList>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace scrivlet {
namespace {

// Closes a descriptor on every way out.
class Descriptor
{
public:
    explicit Descriptor(int value)
        : m_value(value)
    { }
    ~Descriptor()
    {
        if (m_value >= 0)
            ::close(m_value);
    }
    // A copy would close the same descriptor twice.
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return m_value; }

private:
    int m_value;
};

StoredFileContents unreadable()
{
    return {StoredFileContents::Kind::Unreadable, {}};
}

} // namespace

StoredFileContents readStoredFile(const QString& path, qint64 largestSize)
{
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer that never comes.
    const Descriptor file(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (file.get() < 0) {
        // Only an absent file is Missing; a refused permission, for example, is Unreadable.
        if (errno == ENOENT)
            return {StoredFileContents::Kind::Missing, {}};
        return unreadable();
    }
    struct stat status
    {
    };
    // The check asks the open descriptor, not the path, so it describes the very file that is read
    // even if the path is replaced meanwhile.
    if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_size > largestSize)
        return unreadable();

    // The size is read again as the bytes come: a file that grows while it is read still stops
    // one byte past the limit.
    QByteArray bytes(qsizetype(status.st_size) + 1, Qt::Uninitialized);
    qsizetype filled = 0;
    for (;;) {
        // The buffer starts one byte larger than the file, so a 100-byte file leaves room for the
        // read that reports the end. It fills up only if the file grew: at 101 bytes it becomes
        // 4298, or the limit plus one if that is smaller. The new size always exceeds what is
        // filled, because a read into no space would return 0 and pass for the end.
        if (filled == bytes.size()) {
            if (filled > largestSize)
                return unreadable();
            bytes.resize(std::min<qsizetype>(filled * 2 + 4096, qsizetype(largestSize) + 1));
        }
        const ssize_t count = ::read(file.get(), bytes.data() + filled, size_t(bytes.size() - filled));
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return unreadable();
        }
        if (count == 0)
            break;
        filled += count;
    }
    if (filled > largestSize)
        return unreadable();
    bytes.truncate(filled);
    return {StoredFileContents::Kind::Read, std::move(bytes)};
}

QString unreadableName(const QString& name, const QDateTime& now, const std::function<bool(const QString&)>& taken)
{
    const QString stamp = now.toUTC().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    QString aside = QStringLiteral("%1.unreadable-%2").arg(name, stamp);
    for (int attempt = 2; taken(aside); ++attempt)
        aside = QStringLiteral("%1.unreadable-%2-%3").arg(name, stamp).arg(attempt);
    return aside;
}

QString setUnreadableFileAside(const QString& path, const QDateTime& now)
{
    // The full path goes in as the name, so the result stays in the same folder.
    const QString aside = unreadableName(path, now, [](const QString& candidate) {
        struct stat status
        {
        };
        // lstat counts a dangling link as taken too. The check matters because rename would
        // silently replace whatever has the chosen name.
        return ::lstat(QFile::encodeName(candidate).constData(), &status) == 0;
    });
    // rename(2) moves a link itself and any kind of file, where QFile::rename would copy.
    if (std::rename(QFile::encodeName(path).constData(), QFile::encodeName(aside).constData()) != 0)
        return {};
    return aside;
}

std::optional<FileWriteError> removeSetAsideCopies(const QString& path)
{
    const QFileInfo info(path);
    const QByteArray folder = QFile::encodeName(info.absolutePath());
    const QByteArray prefix = QFile::encodeName(info.fileName() + QStringLiteral(".unreadable-"));
    DIR* listing = ::opendir(folder.constData());
    if (!listing) {
        const int error = errno;
        // Without the folder there can be no copies, so this is success.
        if (error == ENOENT)
            return std::nullopt;
        return FileWriteError::fromErrno(
            FileWriteError::Kind::CannotReplace, QStringLiteral("look through"), info.absolutePath(), error);
    }
    // Names are collected before anything is deleted, so removals cannot disturb the directory
    // listing.
    QList<QByteArray> copies;
    while (const dirent* entry = ::readdir(listing)) {
        const QByteArray name(entry->d_name);
        if (name.startsWith(prefix))
            copies.append(folder + '/' + name);
    }
    ::closedir(listing);

    std::optional<FileWriteError> failure;
    for (const QByteArray& copy : copies) {
        struct stat status
        {
        };
        if (::lstat(copy.constData(), &status) != 0 || S_ISDIR(status.st_mode))
            continue;
        // A copy that has vanished since the listing is no error. Later failures do not replace
        // the first, and the loop goes on to the remaining copies.
        if (::unlink(copy.constData()) != 0 && errno != ENOENT && !failure)
            failure = FileWriteError::fromErrno(
                FileWriteError::Kind::CannotReplace, QStringLiteral("remove"), QFile::decodeName(copy), errno);
    }
    return failure;
}

std::optional<FileWriteError> removeStoredFile(const QString& path)
{
    if (::unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT)
        return FileWriteError::fromErrno(FileWriteError::Kind::CannotReplace, QStringLiteral("remove"), path, errno);
    return std::nullopt;
}

} // namespace scrivlet
