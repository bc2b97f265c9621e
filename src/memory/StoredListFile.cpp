#include "memory/StoredListFile.h"

#include "core/AtomicFile.h"
#include "core/ProductFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace scrivlet {

StoredListFile::StoredListFile(QString path, const Clock& clock)
    : m_path(std::move(path))
    , m_clock(clock)
{
    // A folder that cannot be made shows up as a failed write later; nothing to report here.
    ProductFolders::ensurePrivateFolder(QFileInfo(m_path).absolutePath());
}

std::optional<nlohmann::json> StoredListFile::readArray()
{
    QFile file(m_path);
    if (!file.exists())
        return nlohmann::json::array();
    if (file.open(QIODevice::ReadOnly)) {
        nlohmann::json parsed = nlohmann::json::parse(file.readAll().toStdString(), nullptr, false);
        if (parsed.is_array())
            return parsed;
    }
    m_keepAside = true;
    return std::nullopt;
}

void StoredListFile::write(const nlohmann::json& array)
{
    // Until the unreadable file is safe under its new name, it is neither overwritten nor removed.
    if (m_keepAside && !setUnreadableFileAside())
        return;
    if (array.empty()) {
        QFile::remove(m_path);
        return;
    }
    writeFileAtomically(m_path, QByteArray::fromStdString(array.dump()), 0600);
}

bool StoredListFile::setUnreadableFileAside()
{
    if (!QFileInfo::exists(m_path)) {
        m_keepAside = false;
        return true;
    }
    const QString stamp = m_clock.now().toUTC().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    QString aside = QStringLiteral("%1.unreadable-%2").arg(m_path, stamp);
    for (int attempt = 2; QFileInfo::exists(aside); ++attempt)
        aside = QStringLiteral("%1.unreadable-%2-%3").arg(m_path, stamp).arg(attempt);
    if (!QFile::rename(m_path, aside))
        return false;
    m_setAsidePath = aside;
    m_keepAside = false;
    return true;
}

} // namespace scrivlet
