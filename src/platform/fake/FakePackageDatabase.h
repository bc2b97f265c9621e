#pragma once

#include "platform/PackageDatabase.h"

#include <QSet>

namespace scrivlet {

// Packages a test makes up: `files` holds "<package>:<path>" for each file a package put.
class FakePackageDatabase final : public PackageDatabase
{
public:
    bool holds(const QString& package, const QString& path) const override
    {
        return files.contains(package + u':' + path);
    }

    QSet<QString> files;
};

} // namespace scrivlet
