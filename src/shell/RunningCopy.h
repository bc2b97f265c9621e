#pragma once

#include "shell/OtherCopies.h"
#include "shell/SingleInstance.h"

namespace scrivlet {

// The copy of Scrivlet that listens on the single-instance socket, as the installer reaches it.
class RunningCopy final : public OtherCopies
{
public:
    std::optional<qint64> askToQuit() override { return SingleInstance::askRunningCopyToQuit(); }
};

} // namespace scrivlet
