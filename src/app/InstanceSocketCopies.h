#pragma once

#include "shell/OtherCopies.h"

#include <QString>

#include <chrono>

namespace scrivlet {

// Reaches the running copy through its single-instance socket, "<$XDG_RUNTIME_DIR>/<desktop-entry
// id>.instance": one JSON line {"quit":true}, answered {"ok":true,"pid":N}.
class InstanceSocketCopies final : public OtherCopies
{
public:
    explicit InstanceSocketCopies(
        QString socketPath = defaultSocketPath(), std::chrono::milliseconds timeout = std::chrono::seconds(3));

    std::optional<qint64> askToQuit() override;

    static QString defaultSocketPath();

private:
    QString m_socketPath;
    std::chrono::milliseconds m_timeout;
};

} // namespace scrivlet
