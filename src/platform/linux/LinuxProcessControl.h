/*
 * Declares the Linux process control behind ProcessControl::system(); it has no fields, so its
 * calls share no state.
 */
#pragma once

#include "platform/ProcessControl.h"

namespace scrivlet {

class LinuxProcessControl final : public ProcessControl
{
public:
    bool isRunning(qint64 pid) const override;
    QString executablePath(qint64 pid) const override;
    void forceQuit(qint64 pid) override;
    bool startDetached(const QString& program, const QStringList& arguments) override;
};

} // namespace scrivlet
