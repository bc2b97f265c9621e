#pragma once

#include "platform/PackageDatabase.h"

namespace scrivlet {

// dpkg's lists of the files each installed package put: <info folder>/<package>.list, or
// <package>:<architecture>.list for a package installed for several architectures.
class DpkgDatabase final : public PackageDatabase
{
public:
    explicit DpkgDatabase(QString infoFolder = QStringLiteral("/var/lib/dpkg/info"));

    bool holds(const QString& package, const QString& path) const override;

private:
    QString m_infoFolder;
};

} // namespace scrivlet
