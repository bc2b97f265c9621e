#pragma once

#include "model/WritingAction.h"
#include "shell/FixSession.h"

#include <QString>

#include <memory>

namespace scrivlet {

// What the preview asks of whoever runs fixes. The preview decides nothing itself: every button,
// chip and key lands here. Each call returns at once; the implementation starts its own work, so
// the view never waits on a run.
class PreviewCommands
{
public:
    virtual ~PreviewCommands() = default;

    // Writes the session's result in place of the captured selection.
    virtual void replace(const std::shared_ptr<FixSession>& session) = 0;
    // Puts the result on the clipboard and hides the preview; the session stays.
    virtual void copyResult(const std::shared_ptr<FixSession>& session) = 0;
    // Runs another action, without own instructions, on the session's captured text.
    virtual void switchAction(const WritingAction& action, const std::shared_ptr<FixSession>& session) = 0;
    // Runs the user's own request on the session's captured text.
    virtual void runCustom(const QString& request, const std::shared_ptr<FixSession>& session) = 0;
    // Runs the same request again on the same text.
    virtual void retry(const std::shared_ptr<FixSession>& session) = 0;
    // The recovery a failed run offers.
    virtual void handleRecovery(FixSession::Recovery recovery, const std::shared_ptr<FixSession>& session) = 0;
    // Hides the preview; with `cancel` the running generation stops and the session is dropped.
    virtual void closePreview(bool cancel) = 0;
};

} // namespace scrivlet
