#pragma once

#include "ui/ConfirmationDialog.h"

#include <QList>

namespace scrivlet::testing {

// Confirmations answered at once from a script: every request is recorded, and the destructive
// button is pressed while `confirms` is true (Cancel otherwise). Nothing is shown.
class ScriptedConfirmations final : public ConfirmationDialog
{
public:
    void ask(QWidget*, const ConfirmationRequest& request, std::function<void()> onConfirm) override
    {
        asked.append(request);
        if (confirms && onConfirm)
            onConfirm();
    }

    bool confirms = true;
    QList<ConfirmationRequest> asked;
};

} // namespace scrivlet::testing
