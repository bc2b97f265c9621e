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

constexpr QByteArrayView utf8ByteOrderMark = "\xEF\xBB\xBF";

bool isJsonSpace(char character)
{
    return character == ' ' || character == '\t' || character == '\n' || character == '\r';
}

qsizetype skipSpace(QByteArrayView text, qsizetype at)
{
    while (at < text.size() && isJsonSpace(text[at]))
        ++at;
    return at;
}

QByteArrayView trimmed(QByteArrayView text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isJsonSpace(text[start]))
        ++start;
    while (end > start && isJsonSpace(text[end - 1]))
        --end;
    return text.sliced(start, end - start);
}

} // namespace

bool forEachArrayElement(QByteArrayView text, const std::function<bool(QByteArrayView)>& element)
{
    qsizetype at = skipSpace(text, 0);
    if (at >= text.size() || text[at] != '[')
        return false;
    at = skipSpace(text, at + 1);
    if (at < text.size() && text[at] == ']')
        return skipSpace(text, at + 1) == text.size();
    // Each element runs to the next comma or the closing bracket outside strings and nested values;
    // whether it is valid JSON is the element parser's to say.
    while (at < text.size()) {
        const qsizetype start = at;
        qsizetype depth = 0;
        bool inString = false;
        for (; at < text.size(); ++at) {
            const char character = text[at];
            if (inString) {
                if (character == '\\')
                    ++at;
                else if (character == '"')
                    inString = false;
            } else if (character == '"') {
                inString = true;
            } else if (character == '[' || character == '{') {
                ++depth;
            } else if (character == ']' || character == '}') {
                if (depth == 0)
                    break;
                --depth;
            } else if (character == ',' && depth == 0) {
                break;
            }
        }
        if (at >= text.size() || !element(trimmed(text.sliced(start, at - start))))
            return false;
        if (text[at] == ']')
            return skipSpace(text, at + 1) == text.size();
        if (text[at] != ',')
            return false;
        ++at;
    }
    return false;
}

StoredListFile::StoredListFile(QString path, const Clock& clock)
    : m_path(std::move(path))
    , m_clock(clock)
{
    // A folder that cannot be made shows up as a failed write later; nothing to report here.
    ProductFolders::ensurePrivateFolder(QFileInfo(m_path).absolutePath());
    removeStaleTemporaryFiles(m_path);
}

bool StoredListFile::readElements(const std::function<bool(const nlohmann::json&)>& take)
{
    const StoredFileContents contents = readStoredFile(m_path, largestFileSize);
    if (contents.kind == StoredFileContents::Kind::Missing)
        return true;
    // Some editors start a UTF-8 file with a byte-order mark; JSON has none, so it is skipped.
    QByteArrayView list = contents.bytes;
    if (list.startsWith(utf8ByteOrderMark))
        list = list.sliced(utf8ByteOrderMark.size());
    if (contents.kind == StoredFileContents::Kind::Read && forEachArrayElement(list, [&](QByteArrayView text) {
            const nlohmann::json element = nlohmann::json::parse(text.cbegin(), text.cend(), nullptr, false);
            return !element.is_discarded() && take(element);
        }))
        return true;
    m_keepAside = true;
    return false;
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
