/*
 * Checks, identifies, ends and starts processes by pid, through signals, /proc and QProcess. No
 * state is kept between calls. Pids of zero or below are turned away first, because kill would
 * address whole process groups with them.
 */
#include "platform/linux/LinuxProcessControl.h"

#include <QFile>
#include <QProcess>

#include <cerrno>
#include <csignal>

#include <unistd.h>

namespace scrivlet {

bool LinuxProcessControl::isRunning(qint64 pid) const
{
    if (pid <= 0)
        return false;
    // Signal 0 only tests for existence. EPERM means the process exists but belongs to someone
    // else.
    if (::kill(pid_t(pid), 0) != 0 && errno != EPERM)
        return false;
    // An ended child that its parent has not collected yet still answers kill: its state says Z.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    // The name in parentheses may itself contain ')', hence the search from the end. In "7 (sh) Z
    // 1" the last one is at 5 and the state at 7.
    return close < 0 || close + 2 >= line.size() || line[close + 2] != 'Z';
}

QString LinuxProcessControl::executablePath(qint64 pid) const
{
    if (pid <= 0)
        return {};
    char buffer[4096];
    const ssize_t length = ::readlink(QFile::encodeName(QStringLiteral("/proc/%1/exe").arg(pid)).constData(), buffer,
        sizeof buffer);
    // A completely filled buffer may hold a cut-off path, so it counts as failure.
    if (length <= 0 || length >= ssize_t(sizeof buffer))
        return {};
    QString target = QFile::decodeName(QByteArray(buffer, length));
    const QString deleted = QStringLiteral(" (deleted)");
    if (target.endsWith(deleted))
        target.chop(deleted.size());
    return target;
}

void LinuxProcessControl::forceQuit(qint64 pid)
{
    if (pid > 0)
        ::kill(pid_t(pid), SIGKILL);
}

bool LinuxProcessControl::startDetached(const QString& program, const QStringList& arguments)
{
    return QProcess::startDetached(program, arguments);
}

ProcessControl& ProcessControl::system()
{
    static LinuxProcessControl control;
    return control;
}

} // namespace scrivlet
