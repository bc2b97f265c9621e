#pragma once

#include <QString>

#include <cstdint>

namespace scrivlet {

// Keeps the computer from going idle while work the user waits for runs (a fix generating, a
// model downloading). Each `begin` returns a cookie that `end` takes back; a desktop without the
// service ignores both.
class SleepInhibitor
{
public:
    using Cookie = std::uint64_t;

    virtual ~SleepInhibitor() = default;
    virtual Cookie begin(const QString& reason) = 0;
    virtual void end(Cookie cookie) = 0;

    // The desktop's inhibitor (org.freedesktop.ScreenSaver on the session bus), made on first use.
    static SleepInhibitor& system();
};

} // namespace scrivlet
