#include "shell/InstalledCopy.h"

#include "core/BuildSettings.h"
#include "core/StoredFile.h"

#include <QDir>
#include <QFileInfo>

namespace scrivlet {
namespace {

// Desktop entries are a few kilobytes; anything larger is not one.
constexpr qint64 largestEntrySize = 256 * 1024;

// The value of each key=value line of the [Desktop Entry] group, in order, until `visit` answers
// true.
template <typename Visit> void forEachEntryLine(const QByteArray& entry, Visit visit)
{
    bool inEntry = false;
    for (const QByteArray& rawLine : entry.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (line.startsWith('[')) {
            inEntry = line == "[Desktop Entry]";
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        if (inEntry && equals > 0 && visit(line.left(equals).trimmed(), line.mid(equals + 1).trimmed()))
            return;
    }
}

// A value with the string escapes of the desktop-entry format undone.
QString unescapedValue(const QString& value)
{
    QString unescaped;
    for (qsizetype index = 0; index < value.size(); ++index) {
        if (value[index] != QLatin1Char('\\') || index + 1 == value.size()) {
            unescaped += value[index];
            continue;
        }
        const QChar next = value[++index];
        unescaped += next == QLatin1Char('s') ? QChar(' ')
            : next == QLatin1Char('n')        ? QChar('\n')
            : next == QLatin1Char('t')        ? QChar('\t')
            : next == QLatin1Char('r')        ? QChar('\r')
                                              : next;
    }
    return unescaped;
}

} // namespace

bool isInstalledEntry(const QByteArray& entry)
{
    bool installed = false;
    forEachEntryLine(entry, [&](const QByteArray& key, const QByteArray&) {
        installed = key == "X-Scrivlet-Version";
        return installed;
    });
    return installed;
}

std::optional<QString> entryProgram(const QByteArray& entry)
{
    std::optional<QString> exec;
    forEachEntryLine(entry, [&](const QByteArray& key, const QByteArray& value) {
        if (key == "Exec")
            exec = unescapedValue(QString::fromUtf8(value));
        return exec.has_value();
    });
    if (!exec)
        return std::nullopt;
    // The first argument: quoted (", `, $ and \ escaped by a backslash inside) or up to the first
    // space.
    QString program;
    if (exec->startsWith(QLatin1Char('"'))) {
        for (qsizetype index = 1; index < exec->size() && exec->at(index) != QLatin1Char('"'); ++index) {
            if (exec->at(index) == QLatin1Char('\\') && index + 1 < exec->size())
                ++index;
            program += exec->at(index);
        }
    } else {
        program = exec->section(QLatin1Char(' '), 0, 0);
    }
    return program.replace(QStringLiteral("%%"), QStringLiteral("%"));
}

bool isStartableProgram(const QString& path)
{
    const QFileInfo file(path);
    return file.isAbsolute() && file.isFile() && file.isExecutable();
}

std::optional<QString> installedProgram(const DesktopEntryPlaces& places)
{
    const QString fileName = QString::fromLatin1(build::desktopEntryId) + QStringLiteral(".desktop");
    QStringList folders {places.userApplications};
    folders += places.otherApplications;
    for (const QString& folder : std::as_const(folders)) {
        const StoredFileContents entry = readStoredFile(QDir(folder).filePath(fileName), largestEntrySize);
        if (entry.kind != StoredFileContents::Kind::Read || !isInstalledEntry(entry.bytes))
            continue;
        const std::optional<QString> program = entryProgram(entry.bytes);
        if (program && isStartableProgram(*program))
            return program;
    }
    return std::nullopt;
}

} // namespace scrivlet
