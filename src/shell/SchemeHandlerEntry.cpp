#include "shell/SchemeHandlerEntry.h"

#include "core/BuildSettings.h"
#include "shell/Autostart.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace scrivlet {

QByteArray schemeHandlerEntry(const QString& executable)
{
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Scrivlet\n"
                          "Comment=Fix your writing in any app\n"
                          "Exec=%1 %u\n"
                          "Icon=%2\n"
                          "Terminal=false\n"
                          "Categories=Utility;TextTools;\n"
                          "MimeType=x-scheme-handler/scrivlet;\n"
                          "StartupNotify=true\n")
        .arg(quotedExecArgument(executable), QString::fromLatin1(build::desktopEntryId))
        .toUtf8();
}

std::optional<FileWriteError> registerSchemeHandler(const QString& executable, QString applicationsFolder)
{
    if (applicationsFolder.isEmpty())
        applicationsFolder
            = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/applications");
    const QString path
        = QDir(applicationsFolder).filePath(QString::fromLatin1(build::desktopEntryId) + QStringLiteral(".desktop"));
    const QByteArray entry = schemeHandlerEntry(executable);
    QFile existing(path);
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == entry)
        return std::nullopt;
    if (!QDir().mkpath(applicationsFolder))
        return FileWriteError {
            FileWriteError::Kind::CannotCreate, QStringLiteral("Scrivlet could not make %1.").arg(applicationsFolder)};
    return writeFileAtomically(path, entry, 0644);
}

} // namespace scrivlet
