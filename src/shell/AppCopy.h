#pragma once

#include <QString>

#include <optional>

namespace scrivlet {

// Which app a copy of Scrivlet is: its desktop-entry id, version and build. Two copies are the same
// app when all three are equal; a missing value equals only another missing value.
struct AppIdentity
{
    std::optional<QString> id;
    std::optional<QString> version;
    std::optional<QString> build;

    bool operator==(const AppIdentity&) const = default;

    // This program's own.
    static AppIdentity running();
};

// A copy of the program as it lies on disk: an app folder (the folder above bin/scrivlet, with its
// desktop entry in share/applications/) or an AppImage file.
struct AppCopy
{
    enum class Kind { appFolder, appImage };

    Kind kind = Kind::appFolder;
    QString path;

    bool operator==(const AppCopy&) const = default;

    // The program file to start: <folder>/bin/scrivlet, or the AppImage itself.
    QString executable() const;
};

// The app folder that holds `executable` as bin/scrivlet; none when it does not lie so.
std::optional<AppCopy> appFolderOf(const QString& executable);

// The identity an app folder's desktop entry gives: the entry's file name is the id,
// X-Scrivlet-Version and X-Scrivlet-Build the rest. None when `folder` is no app folder (no
// bin/scrivlet, or no desktop entry).
std::optional<AppIdentity> readAppIdentity(const QString& folder);

// The desktop entry lines an app folder's entry carries for readAppIdentity.
QByteArray appIdentityEntryKeys(const AppIdentity& identity);

} // namespace scrivlet
