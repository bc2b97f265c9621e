/*
 * Copies, deletes and trashes file trees, returning failures from copying and trashing as text
 * while deletion ignores them. Copying walks the tree depth first through one recursive function
 * and stops at the first failure, leaving in place what it had already copied. Symbolic links are
 * examined as links, so neither walk leaves the tree through one.
 */
#include "platform/FileTree.h"

#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <filesystem>
#include <system_error>

namespace scrivlet {
namespace {

std::filesystem::path fsPath(const QString& path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

QString describe(const std::error_code& error)
{
    return QString::fromLocal8Bit(error.message().c_str());
}

std::optional<QString> copyEntry(const std::filesystem::path& from, const std::filesystem::path& to)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::file_status status = fs::symlink_status(from, error);
    const QString name = QFile::decodeName(from.c_str());
    if (error)
        return QStringLiteral("“%1” could not be read (%2).").arg(name, describe(error));

    switch (status.type()) {
    case fs::file_type::symlink:
        fs::copy_symlink(from, to, error);
        break;
    case fs::file_type::regular:
        fs::copy_file(from, to, fs::copy_options::none, error);
        if (!error)
            fs::permissions(to, status.permissions(), error);
        break;
    case fs::file_type::directory: {
        fs::create_directory(to, error);
        if (error)
            break;
        // A failed open or increment ends the loop with `error` set, which the checks below turn
        // into the message.
        for (fs::directory_iterator entry(from, error), end; !error && entry != end; entry.increment(error)) {
            // The failure names the innermost entry and passes up unchanged through the enclosing
            // folders.
            if (std::optional<QString> failure = copyEntry(entry->path(), to / entry->path().filename()))
                return failure;
        }
        // The mode comes last: a folder given mode 0555 before its entries were copied would
        // refuse them to an ordinary user.
        if (!error)
            fs::permissions(to, status.permissions(), error);
        break;
    }
    default:
        return QStringLiteral("“%1” is not a file, folder or link, so it cannot be copied.").arg(name);
    }
    if (error)
        return QStringLiteral("“%1” could not be copied (%2).").arg(name, describe(error));
    return std::nullopt;
}

} // namespace

std::optional<QString> copyFileTree(const QString& from, const QString& to)
{
    // `exists` follows links and reports a dangling one as missing, so links are asked about
    // separately.
    if (QFileInfo::exists(to) || QFileInfo(to).isSymLink())
        return QStringLiteral("“%1” already exists.").arg(to);
    return copyEntry(fsPath(from), fsPath(to));
}

void removeFileTree(const QString& path)
{
    namespace fs = std::filesystem;
    std::error_code ignored;
    // A copy of a read-only volume has read-only folders, which would keep their entries.
    const fs::path root = fsPath(path);
    if (fs::is_directory(fs::symlink_status(root, ignored))) {
        fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ignored);
        // The iterator enters a folder only on the increment after visiting it, so the body can
        // first add the owner's rights that reading and emptying it need.
        for (fs::recursive_directory_iterator entry(root, ignored), end; !ignored && entry != end;
             entry.increment(ignored)) {
            if (entry->is_directory(ignored) && !entry->is_symlink(ignored))
                fs::permissions(entry->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        }
    }
    fs::remove_all(root, ignored);
}

std::optional<QString> moveToTrash(const QString& path)
{
    // The home trash lives in the data folder, which a new account may not have yet.
    QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    QFile file(path);
    if (file.moveToTrash())
        return std::nullopt;
    return QStringLiteral("“%1” could not be moved to the trash (%2).").arg(path, file.errorString());
}

} // namespace scrivlet
