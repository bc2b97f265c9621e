#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace scrivlet {

// One application entry of an installed .desktop file.
struct DesktopEntry
{
    // The file's path below its applications folder, "/" turned into "-", without ".desktop".
    QString id;
    // Name, in the user's language where the entry has it.
    QString name;
    QString filePath;
    QString iconName;
    QString startupWMClass;
    // NoDisplay: the entry is not shown in menus (helpers, handlers of one file type).
    bool noDisplay = false;
    // Its Categories name TerminalEmulator.
    bool isTerminalEmulator = false;

    bool operator==(const DesktopEntry&) const = default;
};

// The application entries of the XDG application folders, by id. The first folder that has an id
// decides (the user's own folder comes first); an entry marked Hidden removes the id. Folders are
// read again when one of them, or one below them, has changed since (an install or a removal).
class DesktopEntryIndex
{
public:
    // $XDG_DATA_HOME/applications, then the applications folder of each of $XDG_DATA_DIRS.
    static QStringList standardFolders();
    // Reads one .desktop file; none when it is not an application entry or is Hidden.
    static std::optional<DesktopEntry> readFile(const QString& filePath, const QString& id, const QString& locale);

    explicit DesktopEntryIndex(QStringList folders = standardFolders());

    std::optional<DesktopEntry> entry(const QString& id);
    // Every entry, in no particular order.
    QList<DesktopEntry> entries();
    // The entry of a window's WM_CLASS: one whose StartupWMClass is the class or the instance,
    // else one whose id is either of them, letter case aside.
    std::optional<DesktopEntry> entryForWindowClass(const QString& instance, const QString& windowClass);

    // A window's desktop-entry id and its entry: _GTK_APPLICATION_ID, else _KDE_NET_WM_DESKTOP_FILE
    // (its file name without ".desktop"), else the entry of its WM_CLASS, else the WM_CLASS class.
    struct WindowApplication
    {
        QString id;
        std::optional<DesktopEntry> entry;
    };
    WindowApplication applicationOfWindow(const QString& gtkApplicationId, const QString& kdeDesktopFile,
        const QString& instance, const QString& windowClass);

private:
    void refreshIfChanged();
    void scan();

    QStringList m_folders;
    // Every folder read, with its modification time at that moment (invalid when it was missing).
    QHash<QString, QDateTime> m_folderTimes;
    QHash<QString, DesktopEntry> m_entries;
    QDateTime m_scanStarted;
    bool m_scanned = false;
};

} // namespace scrivlet
