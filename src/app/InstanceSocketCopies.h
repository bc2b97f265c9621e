#pragma once

#include "shell/OtherCopies.h"
#include "shell/SingleInstance.h"

#include <QString>

#include <chrono>

namespace scrivlet {

// Reaches the running copy through its single-instance socket (SingleInstance's quit request).
class InstanceSocketCopies final : public OtherCopies
{
public:
    explicit InstanceSocketCopies(QString socketPath = SingleInstance::defaultSocketPath(),
        std::chrono::milliseconds timeout = std::chrono::seconds(3));

    std::optional<qint64> askToQuit() override;

private:
    QString m_socketPath;
    std::chrono::milliseconds m_timeout;
};

} // namespace scrivlet
