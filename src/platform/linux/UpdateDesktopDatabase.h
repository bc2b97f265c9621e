#pragma once

#include "platform/HandlerIndex.h"

namespace scrivlet {

// Runs update-desktop-database (from desktop-file-utils), which writes the folder's mimeinfo.cache.
class UpdateDesktopDatabase final : public HandlerIndex
{
public:
    bool refresh(const QString& applicationsFolder) override;
    bool lists(const QString& applicationsFolder, const QString& mimeType, const QString& entryFileName) override;
};

} // namespace scrivlet
