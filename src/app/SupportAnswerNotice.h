#pragma once

#include <functional>

namespace scrivlet {

class SupportDraftStore;
class WindowManager;
struct SupportAnswer;
struct ToastView;

// The toast that tells how a support message ended: "Message sent" with the reference, or why it
// did not go.
ToastView supportAnswerToast(const SupportAnswer& answer);

// How a support message ended is never lost: when the answer comes with no support window open,
// a toast (`showToast`) says it; the store keeps it for the form opened next, until a support
// window that showed it closes.
void followSupportAnswers(
    SupportDraftStore& store, WindowManager& windows, std::function<void(const ToastView&)> showToast);

} // namespace scrivlet
