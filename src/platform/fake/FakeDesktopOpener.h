#pragma once

#include "platform/DesktopOpener.h"

#include <QList>

namespace scrivlet {

// Records what it was asked to open and answers as scripted.
class FakeDesktopOpener final : public DesktopOpener
{
public:
    bool openUrl(const QUrl& url) override
    {
        openedUrls.append(url);
        return opens;
    }
    void revealFiles(const QStringList& paths) override { revealedFiles.append(paths); }
    bool openFolder(const QString& path) override
    {
        openedFolders.append(path);
        return opens;
    }

    bool opens = true;
    QList<QUrl> openedUrls;
    QList<QStringList> revealedFiles; // one list per call
    QStringList openedFolders;
};

} // namespace scrivlet
