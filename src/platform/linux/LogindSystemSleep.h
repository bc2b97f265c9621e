#pragma once

#include "platform/SystemSleep.h"

namespace scrivlet {

// logind announces suspend and resume with org.freedesktop.login1.Manager.PrepareForSleep(bool):
// true before the computer sleeps, false once it is awake again.
class LogindSystemSleep final : public SystemSleep
{
    Q_OBJECT

public:
    explicit LogindSystemSleep(QObject* parent = nullptr);

private slots:
    void prepareForSleep(bool sleeping);
};

} // namespace scrivlet
