#pragma once

// The program itself on the test desktop: settings that keep it quiet at its start (the guide done,
// no update check), its starts as child processes, and its windows closed with real keys.
#include "core/UserDefaults.h"
#include "model/Preferences.h"
#include "support/ProcessWindows.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <memory>

namespace scrivlet::testing {

inline constexpr int programTimeout = 30000;

// Written before the program starts, into the desktop session's own config folder.
inline void settleProgramSettings()
{
    const QString configFolder
        = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Scrivlet");
    QVERIFY(QDir().mkpath(configFolder));
    UserDefaults defaults(configFolder + QStringLiteral("/defaults.json"));
    Preferences prefs(defaults);
    prefs.setHasCompletedOnboarding(true);
    prefs.setCheckForUpdates(false);
    prefs.setUseMemory(false);
    defaults.flush();
}

inline std::unique_ptr<QProcess> startProgram(const QString& program, const QStringList& arguments = {},
    const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
{
    auto process = std::make_unique<QProcess>();
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->setProcessEnvironment(environment);
    process->start(program, arguments);
    return process;
}

// Ends a running copy by its process, the way the session would.
inline void stopProgram(std::unique_ptr<QProcess>& process)
{
    if (!process || process->state() == QProcess::NotRunning)
        return;
    process->terminate();
    if (!process->waitForFinished(10000))
        process->kill();
    process->waitForFinished(3000);
}

// Closes the window of `pid` with this title with Ctrl+W, as a user would, and waits until it is gone.
// A busy program may take the key before its window has the focus: then the key is pressed again.
// The key is typed on its own, not sent to the window: xdotool stops at a window that vanished
// under it, and the window closes on the press, so the release would never come and Ctrl and W
// would stay down for the rest of the session.
inline void closeWindowTitled(ProcessWindows& windows, qint64 pid, const QString& title)
{
    QDeadlineTimer deadline(programTimeout);
    QList<xcb_window_t> shown;
    while (!(shown = windows.windowsTitled(pid, title)).isEmpty() && !deadline.hasExpired()) {
        QProcess::execute(QStringLiteral("xdotool"),
            {QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(shown.first())});
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+w")});
        static_cast<void>(QTest::qWaitFor([&] { return windows.windowsTitled(pid, title).isEmpty(); }, 3000));
    }
    QVERIFY(windows.windowsTitled(pid, title).isEmpty());
}

} // namespace scrivlet::testing
