#pragma once

#include "platform/ProcessControl.h"

#include <QHash>
#include <QList>
#include <QSet>

namespace scrivlet {

// Processes a test makes up: `running` until force-quit (or removed by the test), with the
// program files in `executables`; started programs are recorded.
class FakeProcessControl final : public ProcessControl
{
public:
    struct Start
    {
        QString program;
        QStringList arguments;
    };

    bool isRunning(qint64 pid) const override { return running.contains(pid); }
    QString executablePath(qint64 pid) const override { return executables.value(pid); }
    void forceQuit(qint64 pid) override
    {
        killed.append(pid);
        running.remove(pid);
    }
    bool startDetached(const QString& program, const QStringList& arguments) override
    {
        started.append({program, arguments});
        return startSucceeds;
    }

    QSet<qint64> running;
    QHash<qint64, QString> executables;
    QList<qint64> killed;
    QList<Start> started;
    bool startSucceeds = true;
};

} // namespace scrivlet
