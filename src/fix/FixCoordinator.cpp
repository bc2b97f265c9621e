#include "fix/FixCoordinator.h"

#include "core/Pause.h"
#include "fix/FixFeedback.h"
#include "fix/FixPanels.h"
#include "fix/TextBridge.h"
#include "model/ActionStore.h"
#include "model/AppRulesStore.h"
#include "model/Preferences.h"
#include "platform/Workspace.h"
#include "shell/AppState.h"
#include "shell/PermissionMonitor.h"
#include "shell/SettingsPane.h"

#include <QDeadlineTimer>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace scrivlet {
namespace {

// How long a capture waits at most for the window manager to give the keyboard back from a panel
// of ours that just closed, and how often it looks.
constexpr std::chrono::milliseconds panelTargetLimit {1000};
constexpr std::chrono::milliseconds panelTargetCheckInterval {10};

} // namespace

FixCoordinator::FixCoordinator(Services services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
{ }

FixCoordinator::~FixCoordinator()
{
    // Suspended tasks hold a guarded pointer to us; cancelling ends their waits early.
    m_lifetime.cancel();
}

bool FixCoordinator::isPaused() const
{
    return m_services.state.isPaused();
}

void FixCoordinator::setSession(std::shared_ptr<FixSession> session)
{
    if (m_session == session)
        return;
    m_session = std::move(session);
    emit sessionChanged();
}

void FixCoordinator::setShortcutFailures(const QMap<QString, HotKeyCenter::RegistrationError>& failures)
{
    if (m_shortcutFailures == failures)
        return;
    m_shortcutFailures = failures;
    emit shortcutFailuresChanged();
}

void FixCoordinator::registerShortcuts()
{
    if (isPaused() || m_services.state.shortcutRecording().activeCount() > 0) {
        m_services.hotKeys.unregisterAll();
        return;
    }

    QList<HotKeyCenter::Binding> bindings;
    const QPointer<FixCoordinator> self(this);
    for (const WritingAction& action : m_services.state.actions().enabledActions()) {
        if (!action.shortcut)
            continue;
        // The action is looked up again at the press, so an edit after registration counts and a
        // deleted action does nothing.
        const QString id = action.id;
        // The shortcut's press keeps the keyboard still until its handler returns, so that the
        // palette's can take the keys typed next; an action holds none, and starts on the next
        // turn so the keyboard goes on at once.
        bindings.append(
            {id, *action.shortcut, [self, id] {
                 if (!self)
                     return;
                 QTimer::singleShot(0, self.data(), [self, id] {
                     if (!self)
                         return;
                     if (const std::optional<WritingAction> current = self->m_services.state.actions().action(id))
                         self->run(*current);
                 });
             }});
    }
    if (const std::optional<KeyCombo>& palette = m_services.state.prefs().paletteShortcut()) {
        bindings.append({QStringLiteral("palette"), *palette, [self] {
                             if (self)
                                 self->togglePalette();
                         }});
    }
    m_services.hotKeys.registerBindings(bindings);
    setShortcutFailures(m_services.hotKeys.failures());
}

void FixCoordinator::run(const WritingAction& action)
{
    run(action, std::nullopt, std::nullopt);
}

void FixCoordinator::runFromLink(const WritingAction& action)
{
    run(action, std::nullopt, std::nullopt, true);
}

QCoro::Task<> FixCoordinator::run(WritingAction action, std::optional<QString> customInstructions,
    std::optional<TextCapture> capture, bool alwaysPreview)
{
    const QPointer<FixCoordinator> self(this);
    const CancelToken lifetime = m_lifetime;

    if (isPaused()) {
        m_services.feedback.showToast({QStringLiteral("pause.circle"), QStringLiteral("Scrivlet is paused"),
                                          QStringLiteral("Resume it from the system tray."), Toast::Style::Success},
            std::nullopt, Toast::successDuration, false);
        co_return;
    }
    if (m_isCapturing || m_isReplacing)
        co_return;

    if (!capture) {
        if (m_services.panels.isPreviewVisible()) {
            closePreview(true);
            // Give the target app a moment to take the keyboard back before its selection is read.
            co_await pause(std::chrono::milliseconds(150), lifetime.child());
            if (!self)
                co_return;
        }
        // On a busy desktop the window manager may take longer to give the keyboard back from the
        // preview closed here, or from a panel closed by a key read together with this shortcut.
        co_await waitForClosedPanelToLeaveFront();
        if (!self)
            co_return;
        m_isCapturing = true;
        Expected<TextCapture, std::optional<CaptureRefusal>> captured = co_await captureWithRefusals(false);
        if (!self)
            co_return;
        m_isCapturing = false;
        if (!captured)
            co_return;
        capture = std::move(captured).value();
    }

    const std::optional<EngineChoice> choice = m_services.state.resolvedEngine(&action);
    if (!choice) {
        m_services.feedback.showToast(
            {QStringLiteral("cpu"), QStringLiteral("Pick a model first"),
                QStringLiteral("Download one, or add a provider key."), Toast::Style::Warning},
            capture->anchorRect, Toast::warningDuration, false);
        m_services.feedback.showSettings(SettingsPane::Models);
        co_return;
    }

    if (m_generation)
        m_generation->cancel();
    const EngineDescription engine = m_services.state.describe(*choice);
    auto session = std::make_shared<FixSession>(*capture, action, customInstructions, *choice, engine);
    const bool hidesChangesAtFirst = action.id == QLatin1String("prompt") || action.id == QLatin1String("summarize");
    session->setShowChanges(customInstructions.has_value() || !hidesChangesAtFirst);
    // A terminal gets no keys: its result is only shown, to be copied.
    session->setPreviewed(
        alwaysPreview || m_services.state.prefs().replaceMode() == ReplaceMode::Preview || !capture->canWriteBack());
    setSession(session);

    if (!session->isPreviewed()) {
        const QString subject
            = customInstructions ? QStringLiteral("\u201C%1\u201D").arg(*customInstructions) : action.displayName();
        m_services.feedback.showToast(
            {QString(), subject + QStringLiteral("\u2026"), engine.shortName + QStringLiteral(" · ") + engine.place,
                Toast::Style::Working},
            capture->anchorRect, 0, true);
    } else {
        showPreview(session);
    }

    const CancelToken generation = m_lifetime.child();
    m_generation = generation;
    generate(session, generation);
}

QCoro::Task<Expected<TextCapture, std::optional<CaptureRefusal>>> FixCoordinator::captureWithRefusals(bool forPalette)
{
    const QPointer<FixCoordinator> self(this);
    if (const std::optional<QString> app = switchedOffApp()) {
        const QString title = QStringLiteral("Scrivlet is off in ") + *app;
        const QString detail = QStringLiteral("Turn it on in Settings › Apps.");
        if (forPalette)
            co_return std::optional(
                CaptureRefusal {QStringLiteral("hand.raised"), title + QStringLiteral(". ") + detail});
        m_services.feedback.showToast({QStringLiteral("hand.raised"), title, detail, Toast::Style::Warning},
            std::nullopt, Toast::warningDuration, false);
        co_return std::optional<CaptureRefusal>();
    }
    const bool allowWholeField = m_services.state.prefs().emptySelection() == EmptySelectionBehavior::WholeField;
    Expected<TextCapture, CaptureError> captured
        = co_await m_services.bridge.capture(allowWholeField, m_lifetime.child());
    if (!self)
        co_return std::optional<CaptureRefusal>();
    if (!captured)
        co_return refuseCapture(captured.error(), forPalette);
    co_return std::move(captured).value();
}

std::optional<QString> FixCoordinator::switchedOffApp() const
{
    const std::optional<RunningApplication> front = m_services.workspace.frontApplication();
    if (!front || front->desktopEntryId.isEmpty() || m_services.state.apps().isAllowed(front->desktopEntryId))
        return std::nullopt;
    return front->name.isEmpty() ? QStringLiteral("this app") : front->name;
}

std::optional<CaptureRefusal> FixCoordinator::refuseCapture(const CaptureError& error, bool forPalette)
{
    switch (error.kind) {
    case CaptureError::Kind::NotTrusted:
        showAccessibilityAlert();
        return std::nullopt;
    case CaptureError::Kind::SecureField:
        if (forPalette)
            return CaptureRefusal {QStringLiteral("lock.fill"), error.message()};
        m_services.feedback.showToast(
            {QStringLiteral("lock.fill"), QStringLiteral("Password fields are always skipped"), std::nullopt,
                Toast::Style::Warning},
            std::nullopt, Toast::warningDuration, false);
        return std::nullopt;
    case CaptureError::Kind::ClipboardUnreadable:
    case CaptureError::Kind::KeyboardElsewhere:
    case CaptureError::Kind::KeysHeld:
        if (forPalette)
            return CaptureRefusal {QStringLiteral("doc.on.clipboard.fill"), error.message()};
        showClipboardUntouched(error.message(), std::nullopt);
        return std::nullopt;
    case CaptureError::Kind::NothingSelected:
        break;
    }
    // The palette says so itself.
    if (forPalette)
        return std::nullopt;
    const bool wholeField = m_services.state.prefs().emptySelection() == EmptySelectionBehavior::WholeField;
    const std::optional<QString> detail
        = wholeField ? std::optional(QStringLiteral("Or click into a text field.")) : std::nullopt;
    m_services.feedback.showToast(
        {QStringLiteral("text.cursor"), QStringLiteral("Select some text first"), detail, Toast::Style::Warning},
        std::nullopt, Toast::warningDuration, false);
    return std::nullopt;
}

void FixCoordinator::togglePalette()
{
    if (isPaused())
        return;
    if (m_paletteOpening) {
        if (std::exchange(m_paletteCalledOff, false)) {
            // Closed by the last press before it came, and opened again by this one.
            m_services.bridge.holdKeyboard();
        } else if (!closesPalette(m_services.bridge.takeHeldKeys())) {
            // The keys typed for it before this press go with it.
            m_paletteCalledOff = true;
            m_services.bridge.dropKeyboardHold();
        }
        return;
    }
    if (m_services.panels.isPaletteVisible()) {
        // Not yet given the keyboard, the palette has the keys typed for it still to come.
        const bool reopens = m_services.bridge.isHoldingKeyboard() && closesPalette(m_services.bridge.takeHeldKeys());
        m_services.panels.hidePalette();
        if (reopens)
            openPalette();
        return;
    }
    openPalette();
}

bool FixCoordinator::closesPalette(const QList<HeldKey>& keys)
{
    return std::ranges::any_of(
        keys, [](const HeldKey& key) { return key.key == Qt::Key_Escape && key.modifiers == Qt::NoModifier; });
}

QCoro::Task<> FixCoordinator::waitForClosedPanelToLeaveFront()
{
    if (!m_panelTarget || !m_services.workspace.isClosedOwnWindowInFront())
        co_return;
    const QPointer<FixCoordinator> self(this);
    const CancelToken lifetime = m_lifetime;
    m_services.workspace.activate(*m_panelTarget);
    const QDeadlineTimer deadline(panelTargetLimit);
    while (!deadline.hasExpired()) {
        co_await pause(panelTargetCheckInterval, lifetime.child());
        if (!self || lifetime.isCancelled() || !m_services.workspace.isClosedOwnWindowInFront())
            co_return;
    }
}

void FixCoordinator::showPreview(const std::shared_ptr<FixSession>& session)
{
    m_panelTarget = session->capture().app;
    m_services.panels.showPreview(session, *this);
}

void FixCoordinator::closePreview(bool cancel)
{
    if (cancel) {
        if (m_generation)
            m_generation->cancel();
        setSession(nullptr);
        m_services.state.setWorking(false);
    }
    m_services.panels.hidePreview();
    returnFocusToTarget();
}

void FixCoordinator::returnFocusToTarget()
{
    // Our panels take the keyboard when they open, so closing one must give the keyboard back to
    // the app the text came from.
    if (m_panelTarget && m_services.workspace.isOwnWindowInFront())
        m_services.workspace.activate(*m_panelTarget);
}

void FixCoordinator::showAccessibilityAlert()
{
    // The coordinator lives as long as the program; the permissions with the state it holds.
    PermissionMonitor& permissions = m_services.state.permissions();
    m_services.feedback.askForAccessibility([&permissions](bool allow) {
        if (!allow)
            return;
        permissions.turnOnAccessibility();
    });
}

} // namespace scrivlet
