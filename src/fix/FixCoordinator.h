#pragma once

#include "core/CancelToken.h"
#include "core/Expected.h"
#include "fix/CaptureError.h"
#include "fix/HotKeyCenter.h"
#include "fix/TextBridge.h"
#include "model/EngineChoice.h"
#include "model/EngineError.h"
#include "model/TextEngine.h"
#include "model/WritingAction.h"
#include "palette/CaptureRefusal.h"
#include "palette/PreviewCommands.h"
#include "platform/KeyboardHold.h"
#include "shell/FixSession.h"
#include "shell/TextCapture.h"

#include <QCoro/QCoroTask>
#include <QMap>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace scrivlet {

class AppState;
class Clipboard;
class EventSounds;
class FixFeedback;
class FixPanels;
class SleepInhibitor;
class TextBridge;
class Workspace;
class PaletteChoice;

// The one object that runs fixes: it registers the global shortcuts, and for each press (or menu
// item, palette row, preview button) checks whether a fix may run, captures the selection, makes
// the session, streams the model's reply into it, records it, and writes the result back at once
// or when the preview asks. Main thread only; every step that waits is a coroutine, so a press
// never blocks the event loop, and a run that is replaced by a newer one stops at its next step.
class FixCoordinator : public QObject, public PreviewCommands
{
    Q_OBJECT

public:
    // Turns an engine choice into an engine; the application state's `makeEngine` in the program.
    using EngineMaker = std::function<Expected<std::unique_ptr<TextEngine>, EngineError>(const EngineChoice&)>;

    // Everything the coordinator works through, injected so tests can fake each one.
    struct Services
    {
        AppState& state;
        TextBridge& bridge;
        Workspace& workspace;
        Clipboard& clipboard;
        HotKeyCenter& hotKeys;
        FixFeedback& feedback;
        FixPanels& panels;
        EventSounds& sounds;
        SleepInhibitor& sleepInhibitor;
        EngineMaker makeEngine;
    };

    explicit FixCoordinator(Services services, QObject* parent = nullptr);
    ~FixCoordinator() override;

    // Failures of the last shortcut registration, by action id or "palette".
    const QMap<QString, HotKeyCenter::RegistrationError>& shortcutFailures() const { return m_shortcutFailures; }
    // The current run; none before the first run, after a cancelling close and after a
    // replacement.
    const std::shared_ptr<FixSession>& session() const { return m_session; }
    bool isCapturing() const { return m_isCapturing; }
    bool isReplacing() const { return m_isReplacing; }
    // The palette's selection is being read, before it shows.
    bool isOpeningPalette() const { return m_paletteOpening; }

    // Registers a shortcut per enabled action that has one, plus the palette's; while paused or
    // while a shortcut recorder records, takes them all down instead.
    void registerShortcuts();

    // Starts a run of `action` on the current selection and returns at once.
    void run(const WritingAction& action);
    // The same for a run a link asked for: any web page or program can open one, so its result
    // always waits in the preview for the user, whatever the replace mode.
    void runFromLink(const WritingAction& action);
    // The start of one fix: the refusals, the capture (unless one is given), the engine, the
    // session, then the preview or the working toast, and the generation. `alwaysPreview` shows
    // the preview even in instant mode.
    QCoro::Task<> run(WritingAction action, std::optional<QString> customInstructions,
        std::optional<TextCapture> capture, bool alwaysPreview = false);

    // Hides a visible palette, else opens it on the current selection. Pressed while the palette
    // is still on its way (its selection being read, or the panel not yet given the keyboard), the
    // shortcut comes after the keys kept for it meanwhile: an Escape among them closed that
    // palette, and the press opens it again; without one, the press closes it.
    void togglePalette();
    QCoro::Task<> openPalette();
    // Whether these keys, typed into the palette, close it.
    static bool closesPalette(const QList<HeldKey>& keys);
    void handlePaletteChoice(const PaletteChoice& choice, const std::optional<TextCapture>& capture);
    void rememberFromPalette(const QString& text, const std::optional<ScreenRect>& anchor);

    void showPreview(const std::shared_ptr<FixSession>& session);
    // A panel of ours that just closed stays the active window until the window manager gives the
    // keyboard to another window, and a selection read meanwhile would be our own: the app the
    // panel was over is asked for the keyboard, and waited for, at most a second.
    QCoro::Task<> waitForClosedPanelToLeaveFront();
    // The modal alert that leads the user to the accessibility permission.
    void showAccessibilityAlert();

    // PreviewCommands: what the preview's buttons, chips and keys do.
    void replace(const std::shared_ptr<FixSession>& session) override;
    void copyResult(const std::shared_ptr<FixSession>& session) override;
    void switchAction(const WritingAction& action, const std::shared_ptr<FixSession>& session) override;
    void runCustom(const QString& request, const std::shared_ptr<FixSession>& session) override;
    void retry(const std::shared_ptr<FixSession>& session) override;
    void handleRecovery(FixSession::Recovery recovery, const std::shared_ptr<FixSession>& session) override;
    void closePreview(bool cancel) override;

    // Writes a finished session's result back; also what Return in the preview does.
    QCoro::Task<> replaceResult(std::shared_ptr<FixSession> session);

    // The recovery a failed run offers for `failure`.
    static FixSession::Recovery recoveryFor(const StreamFailure& failure);
    // The confirmation toast's title after a replacement ("Fixed 3 typos", "Done: make shorter").
    static QString confirmationTitle(const FixSession& session);
    // Its detail: how the original comes back ("Ctrl+Z to undo", or from Recent Fixes where one
    // Ctrl+Z would not give it back).
    static QString undoHint(const ReplaceOutcome& outcome);

signals:
    void shortcutFailuresChanged();
    void sessionChanged();

private:
    // The capture step of a run or of the palette. A run's refusals are told by toasts (or the
    // accessibility alert); the palette's are its to say, in its top line, and come back as the
    // error (none where it says that nothing is selected). The palette covers any toast.
    QCoro::Task<Expected<TextCapture, std::optional<CaptureRefusal>>> captureWithRefusals(bool forPalette);
    // The name of the app in front when Scrivlet is switched off for it.
    std::optional<QString> switchedOffApp() const;
    std::optional<CaptureRefusal> refuseCapture(const CaptureError& error, bool forPalette);
    // The title of what a write-back that another window's keyboard stopped says.
    static QString keyboardElsewhereTitle();
    // What a write-back that sent nothing into the app says, and why (the app's selection was no
    // longer the text the fix was made of, a key was held, the app did not answer); none for
    // another outcome.
    static std::optional<QString> untouchedTitle(const ReplaceOutcome& outcome, const TextCapture& capture);

    QCoro::Task<> generate(std::shared_ptr<FixSession> session, CancelToken token);
    // The request, with the session's memories chosen in broad or narrow mode, streamed into the
    // session; none when the reply came to its end.
    QCoro::Task<std::optional<StreamFailure>> streamReply(
        std::shared_ptr<FixSession> session, bool broadMemory, CancelToken token);
    void failRun(const std::shared_ptr<FixSession>& session, const StreamFailure& failure);
    void finishRun(std::uint64_t activity, const std::shared_ptr<FixSession>& session);
    void recordFix(FixSession& session);
    void learnFromFix(const FixSession& session);
    // The result could not be put in place and waits on the clipboard (`detail`: what to do with
    // it, when not simply to paste it).
    void showClipboardWarning(const QString& title, const std::optional<ScreenRect>& anchor,
        const std::optional<QString>& detail = std::nullopt);
    // A paste read back in the field put the result in at another place, or the field changed in
    // a way that cannot be told.
    void showChangedWarning(const ReplaceOutcome& outcome, const TextCapture& capture);
    // A fix ended without a key sent, the user's clipboard left alone, for `reason`.
    void showClipboardUntouched(const QString& reason, const std::optional<ScreenRect>& anchor);

    void setSession(std::shared_ptr<FixSession> session);
    void setShortcutFailures(const QMap<QString, HotKeyCenter::RegistrationError>& failures);
    // Activates the app the preview or palette was shown over, when one of our panels holds the
    // keyboard, so typing goes back where the text came from.
    void returnFocusToTarget();
    // The stored "fix" action, or the built-in one when the user deleted it.
    WritingAction fixAction() const;
    bool isPaused() const;

    Services m_services;
    QMap<QString, HotKeyCenter::RegistrationError> m_shortcutFailures;
    std::shared_ptr<FixSession> m_session;
    // Cancels the generation of the current session; a new run cancels the previous one.
    std::optional<CancelToken> m_generation;
    // Cancelled when the coordinator goes; every task it starts runs under a child of it.
    CancelToken m_lifetime;
    bool m_isCapturing = false;
    bool m_isReplacing = false;
    // The palette's selection is being read; and the palette's shortcut was pressed again
    // meanwhile, so it is not to be shown.
    bool m_paletteOpening = false;
    bool m_paletteCalledOff = false;
    // The app the preview or palette was last opened over.
    std::optional<RunningApplication> m_panelTarget;
};

} // namespace scrivlet
