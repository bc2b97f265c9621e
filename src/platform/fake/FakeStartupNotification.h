#pragma once

#include "platform/StartupNotification.h"

#include <QPointer>
#include <QWindow>

namespace scrivlet {

// Records every launch it was asked to end, with the window that answered it.
class FakeStartupNotification final : public StartupNotification
{
public:
    void complete(const QString& startupId, QWindow* window) override
    {
        if (!startupId.isEmpty())
            completed.append({startupId, QPointer<QWindow>(window)});
    }

    QList<std::pair<QString, QPointer<QWindow>>> completed;
};

} // namespace scrivlet
