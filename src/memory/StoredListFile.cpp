#include "memory/StoredListFile.h"

#include "core/ProductFolders.h"
#include "core/StoredFile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <unistd.h>

namespace scrivlet {
namespace {

// Far above any real list (a thousand memories or five hundred fixes); a larger file is set aside
// rather than read into memory.
constexpr qint64 largestFileSize = 128LL << 20;

} // namespace

StoredListFile::StoredListFile(QString path, const Clock& clock)
    : m_path(std::move(path))
    , m_clock(clock)
{
    // A folder that cannot be made shows up as a failed write later; nothing to report here.
    ProductFolders::ensurePrivateFolder(QFileInfo(m_path).absolutePath());
    removeStaleTemporaryFiles(m_path);
}

std::optional<nlohmann::json> StoredListFile::readArray()
{
    const StoredFileContents contents = readStoredFile(m_path, largestFileSize);
    if (contents.kind == StoredFileContents::Kind::Missing)
        return nlohmann::json::array();
    if (contents.kind == StoredFileContents::Kind::Read) {
        nlohmann::json parsed = nlohmann::json::parse(contents.bytes.cbegin(), contents.bytes.cend(), nullptr, false);
        if (parsed.is_array())
            return parsed;
    }
    m_keepAside = true;
    return std::nullopt;
}

std::optional<FileWriteError> StoredListFile::write(const nlohmann::json& array)
{
    // Until the unreadable file is safe under its new name, it is neither overwritten nor removed.
    if (m_keepAside) {
        if (auto error = keepUnreadableFileAside())
            return error;
    }
    if (array.empty())
        return removeStoredFile(m_path);
    return writeFileAtomically(m_path, QByteArray::fromStdString(array.dump()), 0600);
}

std::optional<FileWriteError> StoredListFile::removeSetAsideCopies()
{
    const std::optional<FileWriteError> failure = scrivlet::removeSetAsideCopies(m_path);
    if (!failure)
        m_setAsidePath.clear();
    return failure;
}

std::optional<FileWriteError> StoredListFile::keepUnreadableFileAside()
{
    if (!QFileInfo::exists(m_path) && !QFileInfo(m_path).isSymLink()) {
        m_keepAside = false;
        return std::nullopt;
    }
    const QString aside = scrivlet::setUnreadableFileAside(m_path, m_clock.now());
    if (aside.isEmpty())
        return FileWriteError::fromErrno(
            FileWriteError::Kind::CannotReplace, QStringLiteral("keep a copy of"), m_path, errno);
    m_setAsidePath = aside;
    m_keepAside = false;
    return std::nullopt;
}

} // namespace scrivlet
