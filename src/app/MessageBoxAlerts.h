#pragma once

#include "shell/ShellAlert.h"

namespace scrivlet {

// The shell's alerts as message boxes (AlertBox) in front of every window. Each box is application-modal but does not
// block the caller: the answer arrives through the callback when it closes.
class MessageBoxAlerts final : public AlertPresenter
{
public:
    void present(const ShellAlert& alert, std::function<void(int)> answered) override;
};

} // namespace scrivlet
