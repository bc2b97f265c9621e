#include "app/DesktopFixPanels.h"

#include "engines/EngineDescription.h"
#include "palette/PaletteController.h"
#include "palette/PreviewCommands.h"
#include "palette/PreviewView.h"
#include "shell/FixSession.h"
#include "ui/FloatingPanel.h"
#include "ui/Toast.h"

namespace scrivlet {

DesktopFixPanels::DesktopFixPanels(
    ActionStore& actions, Preferences& preferences, DefaultEngineDescription defaultEngine, KeyboardHandover* handover)
    : m_actions(actions)
    , m_preferences(preferences)
    , m_defaultEngine(std::move(defaultEngine))
    , m_handover(handover)
{ }

DesktopFixPanels::~DesktopFixPanels()
{
    delete m_previewPanel;
    delete m_palette;
}

bool DesktopFixPanels::isPreviewVisible() const
{
    return m_previewPanel && m_previewPanel->isVisible();
}

void DesktopFixPanels::showPreview(const std::shared_ptr<FixSession>& session, PreviewCommands& commands)
{
    if (!m_previewPanel) {
        m_previewPanel = new FloatingPanel(true);
        m_previewPanel->setAccessibleName(QStringLiteral("Scrivlet preview"));
        m_previewPanel->setKeyboardHandover(m_handover);
    }
    // Esc in the panel stops the run; the commands outlive the panel (both belong
    // to the program).
    m_previewPanel->setOnCancel([&commands] { commands.closePreview(true); });
    const bool wasVisible = m_previewPanel->isVisible();
    m_previewPanel->setContent(new PreviewView(session, commands, m_actions));
    // A follow-up run replaces the content of a panel already on screen without
    // moving it.
    if (!wasVisible)
        m_previewPanel->position(session->capture().anchorRect, 10);
    // The panel itself holds the keyboard until the user tabs to a control: the first Tab stops
    // on the first control, and Return replaces. Making the panel key would otherwise hand the
    // first control a focus the user never gave it, and in a panel that already has the keyboard
    // (a follow-up run) that focus would take Return for itself.
    m_previewPanel->setFocus(Qt::OtherFocusReason);
    m_previewPanel->orderFront();
    m_previewPanel->makeKey();
}

void DesktopFixPanels::hidePreview()
{
    if (m_previewPanel)
        m_previewPanel->orderOut();
}

bool DesktopFixPanels::isPaletteVisible() const
{
    return m_palette && m_palette->panel() && m_palette->panel()->isVisible();
}

void DesktopFixPanels::hidePalette()
{
    if (m_palette)
        m_palette->hide();
}

void DesktopFixPanels::showPalette(const std::optional<TextCapture>& capture,
    const std::optional<CaptureRefusal>& captureRefusal, bool suggestsPrompt, PaletteChoiceHandler onChoose)
{
    // A toast left from the last fix would sit over the query field.
    Toast::hide();
    if (!m_palette) {
        m_palette = new PaletteController(m_actions, m_preferences, m_defaultEngine);
        m_palette->setKeyboardHandover(m_handover);
    }
    m_palette->show(capture, captureRefusal, suggestsPrompt, std::move(onChoose));
}

} // namespace scrivlet
