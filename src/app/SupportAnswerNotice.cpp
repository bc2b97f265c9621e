/*
 * Tells the user by toast how a support message ended when no support window is open, and clears
 * the stored answer when such a window closes.
 */
#include "app/SupportAnswerNotice.h"

#include "app/WindowManager.h"
#include "shell/SupportDraft.h"
#include "ui/Toast.h"

namespace scrivlet {

namespace {

const QString supportID = QStringLiteral("support");

} // namespace

ToastView supportAnswerToast(const SupportAnswer& answer)
{
    if (answer.result)
        return {QStringLiteral("checkmark.circle.fill"), QStringLiteral("Message sent"), answer.confirmation(),
            Toast::Style::Success};
    return {QStringLiteral("exclamationmark.triangle.fill"), QStringLiteral("Message not sent"),
        answer.result.error().message(), Toast::Style::Warning};
}

void followSupportAnswers(
    SupportDraftStore& store, WindowManager& windows, std::function<void(const ToastView&)> showToast)
{
    // The store is the context of both connections, so they end with it. The window manager is
    // captured by reference and must still exist whenever an answer arrives.
    QObject::connect(&store, &SupportDraftStore::answered, &store,
        [&windows, showToast = std::move(showToast)](const SupportAnswer& answer) {
            // A minimised support window still counts as open.
            if (!windows.window(supportID))
                showToast(supportAnswerToast(answer));
        });
    // Every open form shows the answer the store holds: once one is closed, it has been seen.
    QObject::connect(&windows, &WindowManager::windowClosed, &store, [&store](const QString& id) {
        if (id == supportID)
            store.dismissAnswer();
    });
}

} // namespace scrivlet
