#pragma once

#include <QString>
#include <QStringList>

namespace scrivlet {

// Other processes of the user: whether one still runs, which program it runs, ending it, and
// starting a program that outlives this one.
class ProcessControl
{
public:
    virtual ~ProcessControl() = default;

    // False once the process has ended (a zombie has ended too).
    virtual bool isRunning(qint64 pid) const = 0;
    // The program file the process runs (without the kernel's " (deleted)" mark); empty when
    // unknown.
    virtual QString executablePath(qint64 pid) const = 0;
    // Ends it at once (SIGKILL).
    virtual void forceQuit(qint64 pid) = 0;
    // Starts the program with the arguments as they are (no shell reads them), detached from this
    // process; false when it could not be started.
    virtual bool startDetached(const QString& program, const QStringList& arguments) = 0;

    // The system's (kill, /proc), made on first use.
    static ProcessControl& system();
};

} // namespace scrivlet
