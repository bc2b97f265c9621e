/*
 * Writes a finished result back into the app its text was captured from and tells the user how
 * that went. A replacement hides the preview, awaits the bridge's outcome and turns it into a
 * toast, a clipboard copy or a return to the preview; only a confirmed write marks the history
 * record as replaced and may teach the memory. The session links these steps: it carries the
 * capture, the result and the ID of its history record. m_isReplacing keeps a second replacement
 * from starting while one is awaited. The preview's other commands copy the result or start a new
 * run on the same capture.
 */
#include "fix/FixCoordinator.h"
#include "fix/FixFeedback.h"
#include "fix/FixPanels.h"
#include "fix/TextBridge.h"
#include "memory/HistoryStore.h"
#include "memory/MemoryStore.h"
#include "memory/StatsStore.h"
#include "model/ActionStore.h"
#include "model/Preferences.h"
#include "platform/Clipboard.h"
#include "platform/EventSounds.h"
#include "shell/AppState.h"
#include "shell/SettingsPane.h"

#include <QPointer>

namespace scrivlet {

QString FixCoordinator::confirmationTitle(const FixSession& session)
{
    QString title;
    // A custom request also runs under the "fix" ID (see runCustom), so the ID alone does not tell
    // a plain fix from a rewrite; only the plain fix is worded as a count of typos.
    if (session.action().id == QLatin1String("fix") && !session.customInstructions()) {
        // A session without a diff counts as zero changes, and everything but 1 takes the plural:
        // 0 gives "Fixed 0 typos", 3 gives "Fixed 3 typos".
        const int count = session.diff() ? session.diff()->changeCount() : 0;
        title = count == 1 ? QStringLiteral("Fixed 1 typo") : QStringLiteral("Fixed %1 typos").arg(count);
    } else {
        title = QStringLiteral("Done: ") + session.action().displayName().toLower();
    }
    // Other engine kinds add nothing, so the title claims a local run only for these two.
    const EngineDescription::Kind kind = session.engine().kind;
    if (kind == EngineDescription::Kind::Local || kind == EngineDescription::Kind::OnDevice)
        title += QStringLiteral(" on this computer");
    return title;
}

QString FixCoordinator::undoHint(const ReplaceOutcome& outcome)
{
    // Where one Ctrl+Z would not give the original back, it is promised from where it is kept,
    // named as the user reaches it from the app they are in (our Ctrl+Y works only in our windows;
    // in most apps it is Redo).
    return outcome.undoable ? QStringLiteral("Ctrl+Z to undo")
                            : QStringLiteral("Copy the original from Recent Fixes in the tray menu");
}

// The default detail says the fixed text is on the clipboard, but this only shows the toast and
// puts nothing there. The text must already be in place: replaceResult sets it itself in the cases
// where nothing changed, and for the other outcomes reported this way it relies on the bridge.
void FixCoordinator::showClipboardWarning(
    const QString& title, const std::optional<ScreenRect>& anchor, const std::optional<QString>& detail)
{
    m_services.feedback.showToast(
        {QStringLiteral("doc.on.clipboard.fill"), title,
            detail.value_or(QStringLiteral("The fixed text is on your clipboard. Paste it with Ctrl+V.")),
            Toast::Style::Warning},
        anchor, Toast::warningDuration, false);
}

void FixCoordinator::showChangedWarning(const ReplaceOutcome& outcome, const TextCapture& capture)
{
    const bool misplaced = outcome.kind == ReplaceOutcome::Kind::Misplaced;
    // Anything but Misplaced gets the general wording, so another outcome kind sent here would be
    // reported as a change that could not be confirmed.
    const QString title = misplaced
        ? QStringLiteral("Your selection changed, so the fixed text went in at another place")
        : QStringLiteral("Couldn’t confirm the change in ") + capture.appName;
    const QString detail = misplaced
        ? QStringLiteral("Check the text in %1. The original is in Recent Fixes in the tray menu.").arg(capture.appName)
        : QStringLiteral("The text there changed in another way. The original is in Recent Fixes in the tray menu.");
    m_services.feedback.showToast(
        {QStringLiteral("exclamationmark.triangle.fill"), title, detail, Toast::Style::Warning}, capture.anchorRect,
        Toast::warningDuration, false);
}

// Has a title only for the outcomes that left the app's text alone, and it serves both the toast
// and the refusal shown in the preview. A kind added to that group in replaceResult needs its case
// here too, or its title comes out empty.
std::optional<QString> FixCoordinator::untouchedTitle(const ReplaceOutcome& outcome, const TextCapture& capture)
{
    switch (outcome.kind) {
    case ReplaceOutcome::Kind::SelectionChanged:
        return QStringLiteral("Your selection changed, so nothing was replaced");
    case ReplaceOutcome::Kind::KeysHeld:
        return QStringLiteral("A key was held down, so nothing was replaced");
    case ReplaceOutcome::Kind::NoAnswer:
        return QStringLiteral("%1 didn’t answer in time, so nothing was replaced").arg(capture.appName);
    case ReplaceOutcome::Kind::CursorElsewhere:
        return QStringLiteral("The cursor in %1 is away from your selection, so nothing was replaced")
            .arg(capture.appName);
    default:
        return std::nullopt;
    }
}

QString FixCoordinator::keyboardElsewhereTitle()
{
    return QStringLiteral("Another window took the keyboard");
}

void FixCoordinator::showClipboardUntouched(const QString& reason, const std::optional<ScreenRect>& anchor)
{
    m_services.feedback.showToast(
        {QStringLiteral("doc.on.clipboard.fill"), clipboardUntouchedTitle(), reason, Toast::Style::Warning}, anchor,
        Toast::warningDuration, false);
}

// The task is not awaited: the caller gets control back when the coroutine first suspends, and the
// rest runs later from the event loop.
void FixCoordinator::replace(const std::shared_ptr<FixSession>& session)
{
    replaceResult(session);
}

// Takes the session by value so that the coroutine holds its own reference; the caller's may be
// gone by the time the bridge answers.
QCoro::Task<> FixCoordinator::replaceResult(std::shared_ptr<FixSession> session)
{
    // Checked before anything is touched, so a refused call leaves the preview as it is. An empty
    // result must not get through, as it would be written over the captured text.
    if (session->phase().kind() != FixSession::Phase::Kind::Done || session->result().isEmpty() || m_isReplacing)
        co_return;
    // The coordinator can be destroyed during the await below, so no member may be used after it
    // until this pointer has been checked.
    const QPointer<FixCoordinator> self(this);
    // Each way out after the await has to clear this while the coordinator lives, or every later
    // replacement would be refused.
    m_isReplacing = true;
    // The preview takes the keyboard when shown, so it has to go before the captured app is
    // written to.
    m_services.panels.hidePreview();

    // Stays valid across the await and after setSession(nullptr), because the coroutine's own
    // reference keeps the session alive.
    const TextCapture& capture = session->capture();
    const bool preferAccessibility = m_services.state.prefs().insertMethod() == InsertMethod::Accessibility;
    // The bridge brings the captured app back to the front itself before it writes.
    const ReplaceOutcome outcome
        = co_await m_services.bridge.replace(capture, session->result(), preferAccessibility, m_lifetime.child());
    if (!self)
        co_return;

    switch (outcome.kind) {
    case ReplaceOutcome::Kind::Stranded:
        showClipboardWarning(QStringLiteral("Couldn’t switch back to ") + capture.appName, capture.anchorRect);
        break;
    case ReplaceOutcome::Kind::Unconfirmed:
        // Nothing was pasted, or where a typed space went is not known; the original is also in
        // Recent Fixes.
        showClipboardWarning(QStringLiteral("Couldn’t confirm the change in ") + capture.appName, capture.anchorRect);
        break;
    case ReplaceOutcome::Kind::Pending:
        // The paste went out, and a busy app may still put it in: never a bare "paste it" over a
        // field that may come to hold the fix.
        showClipboardWarning(QStringLiteral("Couldn’t confirm the change in ") + capture.appName, capture.anchorRect,
            QStringLiteral("The change may still appear. If it doesn’t, paste the fixed text from your clipboard "
                           "with Ctrl+V."));
        break;
    case ReplaceOutcome::Kind::Misplaced:
    case ReplaceOutcome::Kind::ChangedOtherwise:
        // The field holds the fixed text elsewhere, or changed in a way that cannot be told: the
        // clipboard is the user's, and nothing is put there to be pasted a second time.
        showChangedWarning(outcome, capture);
        break;
    case ReplaceOutcome::Kind::NotWritable:
        // The copy command's path does the whole job here: it fills the clipboard, gives the focus
        // back and shows its own toast.
        copyResult(session);
        break;
    case ReplaceOutcome::Kind::KeyboardElsewhere:
        // Nothing reached the window the user moved to; the original is also in Recent Fixes.
        showClipboardWarning(keyboardElsewhereTitle(), capture.anchorRect);
        break;
    case ReplaceOutcome::Kind::SelectionChanged:
    case ReplaceOutcome::Kind::KeysHeld:
    case ReplaceOutcome::Kind::NoAnswer:
    case ReplaceOutcome::Kind::CursorElsewhere: {
        // Nothing in the app changed; the original is also in Recent Fixes.
        const QString title = untouchedTitle(outcome, capture).value_or(QString());
        if (session->isPreviewed()) {
            // The result waits in the preview, to be copied (or replaced once the text is
            // selected again).
            session->setWriteBackRefusal(title);
            showPreview(session);
            // Returning here skips the shared ending, so the session stays current and the user
            // can try again from the preview; the flag must therefore be cleared on this path as
            // well.
            m_isReplacing = false;
            co_return;
        }
        // Without a preview the result is not on screen, so it goes to the clipboard before the
        // toast that tells the user to paste it.
        m_services.clipboard.setText(session->result());
        showClipboardWarning(title, capture.anchorRect);
        break;
    }
    case ReplaceOutcome::Kind::ClipboardUnreadable:
        // The result stays in Recent Fixes; the user's clipboard is theirs, untouched.
        showClipboardUntouched(clipboardUntouchedReason(outcome.clipboardFailure), capture.anchorRect);
        break;
    case ReplaceOutcome::Kind::Written:
        // The ID is there only once recordFix has run for this session; without one there is no
        // record to mark.
        if (session->recordID())
            m_services.state.history().markReplaced(*session->recordID());
        if (capture.source == TextCapture::Source::OwnApp)
            m_services.state.setPracticeFixCount(m_services.state.practiceFixCount() + 1);
        // Learning waits for a confirmed write, so a result the user discarded or that never
        // arrived teaches nothing.
        learnFromFix(*session);
        if (m_services.state.prefs().showConfirmation()) {
            m_services.feedback.showToast({QStringLiteral("checkmark.circle.fill"), confirmationTitle(*session),
                                              undoHint(outcome), Toast::Style::Success},
                capture.anchorRect, Toast::successDuration, false);
        } else {
            // With confirmations off, an earlier toast still has to be taken down, since a sticky
            // one stays until another replaces it.
            m_services.feedback.hideToast();
        }
        if (m_services.state.prefs().playSound())
            m_services.sounds.play(EventSound::Finished);
        break;
    }
    setSession(nullptr);
    m_isReplacing = false;
}

void FixCoordinator::copyResult(const std::shared_ptr<FixSession>& session)
{
    // Before there is a final result, the text streamed so far is copied, so a copy made during a
    // run can hold only part of the answer.
    m_services.clipboard.setText(session->result().isEmpty() ? session->streamed() : session->result());
    m_services.panels.hidePreview();
    returnFocusToTarget();
    m_services.feedback.showToast({QStringLiteral("doc.on.doc.fill"), QStringLiteral("Copied"),
                                      QStringLiteral("Paste it anywhere with Ctrl+V."), Toast::Style::Success},
        session->capture().anchorRect, Toast::successDuration, false);
}

// Runs on the text first captured, not on the current result, so switching between actions does
// not stack their changes. Custom instructions are dropped, whereas retry keeps them.
void FixCoordinator::switchAction(const WritingAction& action, const std::shared_ptr<FixSession>& session)
{
    run(action, std::nullopt, session->capture());
}

void FixCoordinator::runCustom(const QString& request, const std::shared_ptr<FixSession>& session)
{
    run(fixAction(), request, session->capture());
}

void FixCoordinator::retry(const std::shared_ptr<FixSession>& session)
{
    run(session->action(), session->customInstructions(), session->capture());
}

// The recoveries that lead to a settings pane or the accessibility alert close the preview first;
// a retry goes straight into a new run on the same capture.
void FixCoordinator::handleRecovery(FixSession::Recovery recovery, const std::shared_ptr<FixSession>& session)
{
    switch (recovery) {
    case FixSession::Recovery::Retry:
        retry(session);
        return;
    case FixSession::Recovery::OpenModels:
        closePreview(true);
        m_services.feedback.showSettings(SettingsPane::Models);
        return;
    case FixSession::Recovery::OpenProviders:
        closePreview(true);
        m_services.feedback.showSettings(SettingsPane::Providers);
        return;
    case FixSession::Recovery::OpenAccessibility:
        closePreview(true);
        showAccessibilityAlert();
        return;
    }
}

WritingAction FixCoordinator::fixAction() const
{
    const QString id = QStringLiteral("fix");
    // A stored "fix" action takes precedence over the built-in one.
    if (std::optional<WritingAction> stored = m_services.state.actions().action(id))
        return *stored;
    // Dereferenced without a check, so a built-in action with the ID "fix" must always exist.
    return *WritingAction::builtIn(id);
}

// Records the run as not replaced; a confirmed write later finds the record through the ID left on
// the session and marks it.
void FixCoordinator::recordFix(FixSession& session)
{
    const int changes = session.diff() ? session.diff()->changeCount() : 0;
    const bool isFix = session.action().id == QLatin1String("fix") && !session.customInstructions();
    m_services.state.stats().record(changes, isFix);

    FixRecord record;
    record.id = QUuid::createUuid();
    record.date = QDateTime::currentDateTime();
    record.actionID = session.action().id;
    // A custom request is listed under its own words in quotation marks, while actionID still
    // names the action it ran under.
    record.actionName = session.customInstructions()
        ? QStringLiteral("\u201C%1\u201D").arg(*session.customInstructions())
        : session.action().displayName();
    record.appName = session.capture().appName;
    record.engineName = session.engine().shortName + QStringLiteral(" · ") + session.engine().place;
    record.original = session.capture().text;
    record.result = session.result();
    record.changes = changes;
    record.seconds = session.seconds();
    record.replaced = false;
    session.setRecordID(record.id);
    m_services.state.history().add(record, int(m_services.state.prefs().historyRetentionDays()));
}

void FixCoordinator::learnFromFix(const FixSession& session)
{
    const Preferences& preferences = m_services.state.prefs();
    if (!preferences.useMemory() || !preferences.learnFromFixes())
        return;
    // Practice text typed in our own windows is never learned.
    if (session.capture().source == TextCapture::Source::OwnApp)
        return;
    // Only the plain fix teaches the memory, by the same two-part test as in confirmationTitle.
    if (session.customInstructions() || session.action().id != QLatin1String("fix"))
        return;
    // The corrected text is learned, not the original, so the user's typos are not taken in.
    m_services.state.memory().learn(session.result(), session.capture().appName);
}

} // namespace scrivlet
