#include "palette/PaletteController.h"

#include "model/ActionStore.h"
#include "model/Preferences.h"
#include "palette/PaletteView.h"
#include "ui/FloatingPanel.h"
#include "ui/KeyboardHandover.h"

#include <QApplication>
#include <QEvent>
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

void PaletteController::setKeyboardHandover(KeyboardHandover* handover)
{
    m_handover = handover;
    if (m_panel)
        m_panel->setKeyboardHandover(handover);
}

void PaletteController::makePanel()
{
    m_panel = std::make_unique<FloatingPanel>(true);
    m_panel->setAccessibleName(QStringLiteral("Scrivlet quick actions"));
    m_panel->setWindowTitle(QStringLiteral("Scrivlet quick actions"));
    m_panel->setKeyboardHandover(m_handover);
    // The query field keeps the keyboard: a click on the palette's background leaves it there, or
    // what is typed next, Return among it, would reach no field.
    m_panel->setFocusPolicy(Qt::NoFocus);
    QPointer<PaletteController> controller(this);
    m_panel->setOnCancel([controller] {
        if (controller)
            controller->hide();
    });
    m_panel->installEventFilter(this);
}

void PaletteController::show(const std::optional<TextCapture>& capture,
    const std::optional<CaptureRefusal>& captureRefusal, bool suggestsPrompt, ChoiceHandler onChoose)
{
    if (m_handingOn) {
        QPointer<PaletteController> controller(this);
        QTimer::singleShot(
            0, this, [controller, capture, captureRefusal, suggestsPrompt, onChoose = std::move(onChoose)] {
                if (controller)
                    controller->show(capture, captureRefusal, suggestsPrompt, onChoose);
            });
        return;
    }
    if (!m_panel)
        makePanel();

    PaletteView::Setup setup;
    setup.capture = capture;
    setup.captureRefusal = captureRefusal;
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
    // What is typed before the panel is active goes to the query, as what comes after.
    view->queryField()->setFocus(Qt::OtherFocusReason);
    m_panel->positionOnMouseScreen();
    m_panel->orderFront();
    m_panel->makeKey();
}

void PaletteController::hide()
{
    // A palette gone before it had the keyboard gives it back (KeyboardHandover).
    if (m_panel)
        m_panel->orderOut();
}

bool PaletteController::eventFilter(QObject* watched, QEvent* event)
{
    // Another window took the keyboard: the user went elsewhere.
    if (m_panel && watched == m_panel.get() && event->type() == QEvent::WindowDeactivate && m_panel->isVisible())
        hide();
    return QObject::eventFilter(watched, event);
}

} // namespace scrivlet
