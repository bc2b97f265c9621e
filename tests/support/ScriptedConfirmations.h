#pragma once

#include "ui/ConfirmationDialog.h"

#include <QList>

namespace scrivlet::testing {

// Confirmations answered at once from a script: every request is recorded, and the destructive
// button is pressed while `confirms` is true (Cancel otherwise). Nothing is shown, unless `shows`:
// then the program's own dialog asks, for a test that answers it with real keys.
class ScriptedConfirmations final : public ConfirmationDialog
{
public:
    void ask(QWidget* parent, const ConfirmationRequest& request, std::function<void()> onConfirm) override
    {
        asked.append(request);
        if (shows)
            ConfirmationDialog::standard().ask(parent, request, std::move(onConfirm));
        else if (confirms && onConfirm)
            onConfirm();
    }

    bool confirms = true;
    bool shows = false;
    QList<ConfirmationRequest> asked;
};

} // namespace scrivlet::testing
