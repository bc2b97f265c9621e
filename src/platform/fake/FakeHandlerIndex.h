#pragma once

#include "platform/HandlerIndex.h"

#include <QSet>
#include <QStringList>

namespace scrivlet {

// An index a test reads: a folder's index lists every entry once it has been refreshed (or the
// test put the folder in `listing`); refreshes are recorded.
class FakeHandlerIndex final : public HandlerIndex
{
public:
    bool refresh(const QString& applicationsFolder) override
    {
        refreshed.append(applicationsFolder);
        if (refreshSucceeds)
            listing.insert(applicationsFolder);
        return refreshSucceeds;
    }
    bool lists(const QString& applicationsFolder, const QString&, const QString&) override
    {
        return listing.contains(applicationsFolder);
    }

    QStringList refreshed;
    QSet<QString> listing;
    bool refreshSucceeds = true;
};

} // namespace scrivlet
