#include "palette/PaletteController.h"

#include "model/ActionStore.h"
#include "model/Preferences.h"
#include "palette/PaletteView.h"
#include "platform/KeyboardHold.h"
#include "ui/FloatingPanel.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

namespace scrivlet {

PaletteController::PaletteController(ActionStore& actions, Preferences& preferences,
    std::function<std::optional<EngineDescription>()> defaultEngineDescription, QObject* parent)
    : QObject(parent)
    , m_actions(actions)
    , m_preferences(preferences)
    , m_defaultEngineDescription(std::move(defaultEngineDescription))
    , m_beep([] { QApplication::beep(); })
{ }

PaletteController::~PaletteController() = default;

FloatingPanel* PaletteController::panel() const
{
    return m_panel.get();
}

PaletteView* PaletteController::view() const
{
    return m_panel ? qobject_cast<PaletteView*>(m_panel->content()) : nullptr;
}

void PaletteController::setBeep(std::function<void()> beep)
{
    m_beep = std::move(beep);
    if (PaletteView* current = view())
        current->setBeep(m_beep);
}

void PaletteController::setKeyboardHold(KeyboardHold* hold)
{
    disconnect(m_holdFocus);
    m_hold = hold;
    if (!hold)
        return;
    // The panel has the keyboard once the display server gives it the focus; Qt's activation
    // does not always say so (a panel shown again right after it was hidden stays Qt's focus
    // window in between, and hears of no new activation).
    m_holdFocus = connect(hold, &KeyboardHold::ownWindowFocused, this, [this](WId window) {
        if (m_panel && m_panel->isVisible() && m_panel->internalWinId() == window)
            takeOverHeldKeys();
    });
}

void PaletteController::makePanel()
{
    m_panel = std::make_unique<FloatingPanel>(true);
    m_panel->setAccessibleName(QStringLiteral("Scrivlet quick actions"));
    m_panel->setWindowTitle(QStringLiteral("Scrivlet quick actions"));
    QPointer<PaletteController> controller(this);
    m_panel->setOnCancel([controller] {
        if (controller)
            controller->hide();
    });
    m_panel->installEventFilter(this);
}

void PaletteController::show(const std::optional<TextCapture>& capture, bool suggestsPrompt, ChoiceHandler onChoose)
{
    if (m_handingOn) {
        QPointer<PaletteController> controller(this);
        QTimer::singleShot(0, this, [controller, capture, suggestsPrompt, onChoose = std::move(onChoose)] {
            if (controller)
                controller->show(capture, suggestsPrompt, onChoose);
        });
        return;
    }
    if (!m_panel)
        makePanel();

    PaletteView::Setup setup;
    setup.capture = capture;
    setup.suggestsPrompt = suggestsPrompt;
    setup.paletteShortcut = m_preferences.paletteShortcut();
    setup.defaultEngine = m_defaultEngineDescription ? m_defaultEngineDescription() : std::nullopt;

    QPointer<PaletteController> controller(this);
    auto* view = new PaletteView(m_actions, std::move(setup),
        [controller, capture, onChoose = std::move(onChoose)](const PaletteChoice& choice) {
            // The choice goes on even when the controller is gone; only the hiding needs it.
            if (controller) {
                controller->m_handingOn = true;
                controller->hide();
            }
            if (onChoose)
                onChoose(choice, capture);
            if (controller)
                controller->m_handingOn = false;
        });
    view->setBeep(m_beep);
    m_panel->setContent(view);
    m_panel->positionOnMouseScreen();
    m_panel->orderFront();
    m_panel->makeKey();
}

void PaletteController::hide()
{
    if (m_panel)
        m_panel->orderOut();
    // Gone before it had the keyboard: what was typed for it goes nowhere.
    if (m_hold) {
        m_hold->release();
        m_hold->takeHeldKeys();
    }
}

void PaletteController::takeOverHeldKeys()
{
    // Kept keys are delivered even when the hold ran out before the palette came (a slow capture).
    if (!m_hold)
        return;
    // Keys typed from now on come to the panel, after the kept ones.
    for (const HeldKey& held : m_hold->takeHeldKeys()) {
        // A key the field does not take (Escape) goes on to the panel.
        PaletteView* current = m_panel && m_panel->isVisible() ? view() : nullptr;
        if (!current)
            break;
        QWidget* target = current->queryField();
        QKeyEvent press(QEvent::KeyPress, held.key, held.modifiers, held.text);
        QCoreApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, held.key, held.modifiers, held.text);
        QCoreApplication::sendEvent(target, &release);
    }
    m_hold->release();
}

bool PaletteController::eventFilter(QObject* watched, QEvent* event)
{
    if (m_panel && watched == m_panel.get() && event->type() == QEvent::WindowActivate)
        takeOverHeldKeys();

    // Another window took the keyboard: the user went elsewhere.
    if (m_panel && watched == m_panel.get() && event->type() == QEvent::WindowDeactivate && m_panel->isVisible())
        hide();
    return QObject::eventFilter(watched, event);
}

} // namespace scrivlet
