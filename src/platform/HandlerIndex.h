#pragma once

#include <QString>

namespace scrivlet {

// The index an applications folder keeps of which of its entries handle which link and file types
// (mimeinfo.cache). Desktops look links up there, so it must be refreshed after an entry changes.
class HandlerIndex
{
public:
    virtual ~HandlerIndex() = default;

    // Rebuilds the index of `applicationsFolder` from its entries; false when that could not be done
    // (the desktop's tool is missing or failed).
    virtual bool refresh(const QString& applicationsFolder) = 0;
    // Whether the folder's index names `entryFileName` for `mimeType`.
    virtual bool lists(const QString& applicationsFolder, const QString& mimeType, const QString& entryFileName) = 0;

    // update-desktop-database where it is installed.
    static HandlerIndex& system();
};

} // namespace scrivlet
