#pragma once

#include "platform/DesktopOpener.h"

namespace scrivlet {

// Links and folders go through QDesktopServices (xdg-open and the desktop's handlers); files are
// shown selected with org.freedesktop.FileManager1.ShowItems on the session bus, and when no file
// manager answers that call, their folders are opened.
class FreedesktopOpener final : public DesktopOpener
{
public:
    bool openUrl(const QUrl& url) override;
    void revealFiles(const QStringList& paths) override;
    bool openFolder(const QString& path) override;
};

} // namespace scrivlet
