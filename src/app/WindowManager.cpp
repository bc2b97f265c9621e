/*
 * Makes the program's windows on demand and tracks them by id until they close. show() looks the
 * id up, builds the window from its spec and content factory if needed, records it in m_windows,
 * then brings it to the front. From then on the event filter drives the rest: moves and resizes
 * mark the id and restart a timer that saves the frame, and a close saves the frame, drops the
 * entry and emits windowClosed. The filter acts only on a widget that m_windows still lists under
 * its id, so an entry must exist before its events count.
 */
#include "app/WindowManager.h"

#include "core/UserDefaults.h"
#include "model/Preferences.h"
#include "platform/StartupNotification.h"
#include "shell/AppState.h"
#include "ui/Themed.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>
#include <QWidget>

namespace scrivlet {

namespace {

const QString settingsID = QStringLiteral("settings");
const QString historyID = QStringLiteral("history");
const QString supportID = QStringLiteral("support");
const QString onboardingID = QStringLiteral("onboarding");
const QString aboutID = QStringLiteral("about");
// The property that carries a window's id, so the event filter can get from a widget back to its
// entry.
const char* idProperty = "scrivletWindowID";

// What a window shows until its own content is plugged in: its title as a plain header.
QWidget* titleOnly(const QString& title)
{
    auto* content = new QWidget();
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(28, 24, 28, 24);
    auto* heading = new QLabel(title, content);
    heading->setTextFormat(Qt::PlainText);
    QFont font = heading->font();
    font.setPointSizeF(font.pointSizeF() * 1.6);
    font.setBold(true);
    heading->setFont(font);
    heading->setAccessibleName(title);
    layout->addWidget(heading);
    layout->addStretch();
    return content;
}

} // namespace

WindowManager& WindowManager::shared()
{
    // Held by pointer, so static destruction at exit does not run the destructor, which would
    // delete widgets after the QApplication is gone.
    static WindowManager* instance = new WindowManager(UserDefaults::standard(), &AppState::shared().prefs());
    return *instance;
}

WindowManager::WindowManager(UserDefaults& defaults, Preferences* prefs, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_prefs(prefs)
    , m_startup(&StartupNotification::system())
{
    // A drag moves a window many times a second: its frame is kept once it has rested a moment.
    m_frameWrite.setSingleShot(true);
    m_frameWrite.setInterval(std::chrono::milliseconds(400));
    connect(&m_frameWrite, &QTimer::timeout, this, [this] {
        // The set is emptied before the frames are saved. An id whose window has closed meanwhile
        // is skipped; its frame was saved by the close.
        for (const QString& id : std::exchange(m_movedWindows, {}))
            if (const QWidget* open = window(id))
                keepFrame(id, open);
    });
}

WindowManager::~WindowManager()
{
    // Deleting a window directly sends it no close event, so forget() does not change the hash
    // during this loop.
    for (const QPointer<QWidget>& window : std::as_const(m_windows))
        delete window.data();
    m_windows.clear();
}

const QList<ManagedWindowSpec>& WindowManager::windowSpecs()
{
    static const QList<ManagedWindowSpec> specs {
        {settingsID, QStringLiteral("Scrivlet Settings"), {980, 680}, {900, 540}},
        {historyID, QStringLiteral("Recent Fixes"), {760, 560}, {620, 420}},
        {supportID, QStringLiteral("Contact Support"), {580, 620}, {540, 580}},
        {onboardingID, QStringLiteral("Welcome to Scrivlet"), {720, 600}, {720, 600}},
        {aboutID, QStringLiteral("About Scrivlet"), {380, 440}, {380, 440}},
    };
    return specs;
}

std::optional<ManagedWindowSpec> WindowManager::windowSpec(const QString& id)
{
    for (const ManagedWindowSpec& spec : windowSpecs())
        if (spec.id == id)
            return spec;
    return std::nullopt;
}

QString WindowManager::frameKey(const QString& id)
{
    return QStringLiteral("Scrivlet.") + id;
}

void WindowManager::setContentFactory(const QString& id, ContentFactory factory)
{
    m_factories.insert(id, std::move(factory));
}

void WindowManager::showSettings(std::optional<SettingsPane> pane)
{
    // The pane is set before the window is made, so fresh content can already start on it.
    if (pane)
        m_navigation.setPane(*pane);
    show(settingsID);
}

void WindowManager::showHistory()
{
    show(historyID);
}

void WindowManager::showSupport()
{
    show(supportID);
}

void WindowManager::showOnboarding()
{
    show(onboardingID);
}

void WindowManager::showAbout()
{
    show(aboutID);
}

void WindowManager::show(const QString& id)
{
    QWidget* shown = window(id);
    if (!shown) {
        const std::optional<ManagedWindowSpec> spec = windowSpec(id);
        // An unknown id leaves here without using up a waiting launch id, which the next shown
        // window or endLaunch can still complete.
        if (!spec)
            return;
        shown = makeWindow(*spec);
        m_windows.insert(id, shown);
        emit windowOpened(id);
    }
    shown->show();
    // This comes after show() because the native window handle may not exist earlier. The exchange
    // clears the id, so one launch is completed once.
    if (!m_launchId.isEmpty())
        m_startup->complete(std::exchange(m_launchId, QString()), shown->windowHandle());
    // Only the minimised flag is removed, so a maximised window comes back maximised.
    shown->setWindowState(shown->windowState() & ~Qt::WindowMinimized);
    shown->raise();
    shown->activateWindow();
}

void WindowManager::answerLaunch(const QString& startupId)
{
    m_launchId = startupId;
}

void WindowManager::endLaunch()
{
    if (!m_launchId.isEmpty())
        m_startup->complete(std::exchange(m_launchId, QString()), nullptr);
}

QWidget* WindowManager::makeWindow(const ManagedWindowSpec& spec)
{
    const ContentFactory factory = m_factories.value(spec.id);
    QWidget* content = factory ? factory() : titleOnly(spec.title);
    auto* window = new Themed(content);
    window->setObjectName(spec.id);
    window->setProperty(idProperty, spec.id);
    window->setWindowTitle(spec.title);
    window->setAttribute(Qt::WA_DeleteOnClose, true);
    // CustomizeWindowHint switches off the default title bar buttons, so a fixed-size window gets
    // no maximise button unless it is listed.
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
        | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint;
    if (spec.isResizable()) {
        flags |= Qt::WindowMaximizeButtonHint;
        window->setMinimumSize(spec.minimumSize);
        window->resize(spec.size);
    } else {
        window->setFixedSize(spec.size);
    }
    window->setWindowFlags(flags);
    addWindowKeys(window);

    const std::optional<QByteArray> frame = m_defaults.data(frameKey(spec.id));
    // A frame that is absent or that Qt cannot read leads to centring. For the 380 × 440 window on
    // an available area of 1920 × 1080 starting at 0, 0, the top left corner lands at 770, 320.
    if (!frame || !window->restoreGeometry(*frame)) {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect centred(QPoint(), spec.size);
            centred.moveCenter(screen->availableGeometry().center());
            window->move(centred.topLeft());
        }
    }
    // A restored frame brings a size as well as a place; the spec's size is set again so that it
    // wins.
    if (!spec.isResizable())
        window->setFixedSize(spec.size);

    // Installed last, so the moves and resizes made above are not taken for the user's.
    window->installEventFilter(this);
    return window;
}

void WindowManager::addWindowKeys(QWidget* window)
{
    // Every window closes with Ctrl+W and minimises with Ctrl+M.
    const auto key = [window](QKeySequence sequence, auto action) {
        auto* shortcut = new QShortcut(sequence, window);
        shortcut->setContext(Qt::WindowShortcut);
        QObject::connect(shortcut, &QShortcut::activated, window, action);
    };
    key(QKeySequence(Qt::CTRL | Qt::Key_W), [window] { window->close(); });
    key(QKeySequence(Qt::CTRL | Qt::Key_M), [window] { window->showMinimized(); });
    key(QKeySequence(Qt::CTRL | Qt::Key_Comma), [this] { showSettings(); });
    key(QKeySequence(Qt::CTRL | Qt::Key_Y), [this] { showHistory(); });
    // The handler is looked up when the key is pressed, so setOnQuit may be called after the
    // window was made.
    key(QKeySequence(Qt::CTRL | Qt::Key_Q), [this] {
        if (m_onQuit)
            m_onQuit();
    });
}

bool WindowManager::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize) {
        // Kept as it changes (the settings file gathers one turn's changes into one write).
        auto* window = qobject_cast<QWidget*>(watched);
        const QString id = watched->property(idProperty).toString();
        if (window && window->isVisible() && !id.isEmpty() && m_windows.value(id) == window) {
            m_movedWindows.insert(id);
            // Starting again resets the wait: moves at 0, 100 and 300 ms lead to one save at 700
            // ms.
            m_frameWrite.start();
        }
    }
    if (event->type() == QEvent::Close) {
        auto* window = qobject_cast<QWidget*>(watched);
        const QString id = watched->property(idProperty).toString();
        // Our windows never refuse to close: the window is forgotten at once (it is deleted on the
        // next turn), so a show right after makes a fresh one.
        if (window && !id.isEmpty() && m_windows.value(id) == window) {
            // The frame is saved at once, because after forget() the timer would no longer find
            // the window.
            keepFrame(id, window);
            forget(id);
        }
    }
    return QObject::eventFilter(watched, event);
}

void WindowManager::keepFrame(const QString& id, const QWidget* window)
{
    m_defaults.setData(frameKey(id), window->saveGeometry());
}

void WindowManager::closeWindow(const QString& id)
{
    if (QWidget* open = window(id))
        open->close();
}

void WindowManager::leaveOnboarding()
{
    // close() delivers its event before it returns, so forget() runs while the flag is set.
    m_leavingOnboarding = true;
    closeWindow(onboardingID);
    m_leavingOnboarding = false;
}

void WindowManager::forget(const QString& id)
{
    // A second call for the same id stops here, so windowClosed is emitted once per window. The
    // onboarding preference is set first, so listeners already see it.
    if (!m_windows.remove(id))
        return;
    if (id == onboardingID && !m_terminating && !m_leavingOnboarding && m_prefs && !m_prefs->hasCompletedOnboarding())
        m_prefs->setHasCompletedOnboarding(true);
    emit windowClosed(id);
}

QWidget* WindowManager::window(const QString& id) const
{
    return m_windows.value(id).data();
}

bool WindowManager::hasVisibleWindow() const
{
    for (const QPointer<QWidget>& open : m_windows)
        if (open && open->isVisible())
            return true;
    return false;
}

void WindowManager::setTerminating()
{
    if (m_terminating)
        return;
    m_terminating = true;
    // Saved directly, since the program may end before the frame timer fires.
    for (auto open = m_windows.cbegin(); open != m_windows.cend(); ++open)
        if (open.value() && open.value()->isVisible())
            keepFrame(open.key(), open.value());
}

} // namespace scrivlet
