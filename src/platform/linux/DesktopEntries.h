#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace scrivlet {

// What the installed desktop entries (.desktop files in the XDG application folders) say about
// the applications, read once and again whenever one of the folders changes.
class DesktopEntries
{
public:
    struct Entry
    {
        QString id; // the desktop-file id: the path below applications/, "/" as "-", no ".desktop"
        QString name; // Name in the user's language, else Name
        QString startupWindowClass; // StartupWMClass

        bool operator==(const Entry&) const = default;
    };

    // The folders searched, most important first: $XDG_DATA_HOME then $XDG_DATA_DIRS, each with
    // "applications" appended.
    static QStringList applicationFolders();

    std::optional<Entry> entry(const QString& id);
    // The entry whose StartupWMClass is the window class (then the instance name); else the
    // entry whose id is one of them, ignoring case.
    std::optional<Entry> entryForWindowClass(const QString& instanceName, const QString& className);

    // Reads one entry file; none when it is not an application entry of the [Desktop Entry] group.
    static std::optional<Entry> read(const QString& path, const QString& id, const QString& locale);

private:
    void refreshIfChanged();

    QList<QDateTime> m_folderTimes;
    QStringList m_folders;
    QList<Entry> m_entries; // in folder order, each id once
};

} // namespace scrivlet
