#pragma once

#include <QString>

namespace scrivlet {

// The system's record of installed packages.
class PackageDatabase
{
public:
    virtual ~PackageDatabase() = default;

    // Whether the installed package `package` put the file at `path`.
    virtual bool holds(const QString& package, const QString& path) const = 0;

    // Debian's (dpkg).
    static PackageDatabase& system();
};

} // namespace scrivlet
