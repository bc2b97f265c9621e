#include "app/WindowManager.h"

#include "ui/Themed.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

namespace scrivlet {

WindowManager& WindowManager::shared()
{
    static WindowManager* instance = new WindowManager();
    return *instance;
}

WindowManager::WindowManager(QObject* parent)
    : QObject(parent)
{
    connect(&m_navigation, &SettingsNavigation::paneChanged, this, &WindowManager::showPaneName);
}

WindowManager::~WindowManager()
{
    delete m_settingsWindow;
}

void WindowManager::setContentFactory(const QString& windowID, ContentFactory factory)
{
    m_contentFactories.insert(windowID, std::move(factory));
}

void WindowManager::showSettings(std::optional<SettingsPane> pane)
{
    if (pane)
        m_navigation.setPane(*pane);
    const ContentFactory settings = m_contentFactories.value(QStringLiteral("settings"));
    if (!m_settingsWindow && settings) {
        auto* window = new Themed(settings());
        window->setObjectName(QStringLiteral("settings"));
        window->setWindowTitle(QStringLiteral("Scrivlet Settings"));
        // Closing discards the view (and its search); the pane is kept in the navigation.
        window->setAttribute(Qt::WA_DeleteOnClose, true);
        window->setMinimumSize(900, 540);
        window->resize(980, 680);
        m_settingsWindow = window;
    }
    if (!m_settingsWindow) {
        // The settings panes are not built yet: the window says which pane was asked for and that
        // its settings are coming.
        auto* content = new QWidget();
        auto* layout = new QVBoxLayout(content);
        layout->setContentsMargins(24, 24, 24, 24);
        m_paneLabel = new QLabel(content);
        QFont heading = m_paneLabel->font();
        heading.setPointSizeF(heading.pointSizeF() * 1.4);
        heading.setBold(true);
        m_paneLabel->setFont(heading);
        layout->addWidget(m_paneLabel);
        auto* note = new QLabel(QStringLiteral("These settings are coming in a later version of Scrivlet."), content);
        note->setWordWrap(true);
        layout->addWidget(note);
        layout->addStretch();

        auto* window = new Themed(content);
        window->setObjectName(QStringLiteral("settings"));
        window->setWindowTitle(QStringLiteral("Scrivlet Settings"));
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->resize(420, 200);
        m_settingsWindow = window;
        showPaneName();
    }
    m_settingsWindow->show();
    m_settingsWindow->raise();
    m_settingsWindow->activateWindow();
}

void WindowManager::showPaneName()
{
    if (m_paneLabel)
        m_paneLabel->setText(title(m_navigation.pane()));
}

} // namespace scrivlet
