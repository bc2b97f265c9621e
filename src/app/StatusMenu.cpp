/*
 * Drives the tray icon and turns row descriptions into a real menu. Signals from the state lead to
 * updateIcon, which sets a still frame or starts the blink timer. Opening the menu leads to
 * rebuild, which brings the state up to date, takes the rows from statusMenuRows and lets addRows
 * make actions from them. A chosen row passes its command through choose, which waits for a later
 * turn, to run, which calls the stores, windows or coordinator.
 */
#include "app/StatusMenu.h"

#include "app/MenuHeader.h"
#include "app/StatusLine.h"
#include "app/WindowManager.h"
#include "engines/ProviderStore.h"
#include "fix/FixCoordinator.h"
#include "memory/StatsStore.h"
#include "model/ActionStore.h"
#include "model/AppRulesStore.h"
#include "model/Preferences.h"
#include "platform/Clock.h"
#include "platform/DesktopAppearance.h"
#include "platform/Workspace.h"
#include "shell/AppState.h"
#include "shell/PermissionMonitor.h"
#include "ui/SymbolImage.h"
#include "ui/Theme.h"
#include "ui/ThemeFollowers.h"
#include "ui/Tiles.h"

#include <QApplication>
#include <QCursor>
#include <QPainter>
#include <QWidgetAction>

namespace scrivlet {

namespace {

// Each tick flips the frame, so a full blink takes two intervals, 700 ms.
constexpr std::chrono::milliseconds blinkInterval {350};

// A menu symbol drawn in the menu's text colour, so it follows a light or dark menu.
QIcon symbolIcon(const QString& symbol, const QColor& color)
{
    if (symbol.isEmpty())
        return {};
    // The pixmap is made in device pixels and then told its ratio, so that drawing in 16 by 16
    // units stays sharp: at a ratio of 2 it holds 32 by 32 pixels.
    const qreal ratio = qApp->devicePixelRatio();
    QPixmap pixmap(QSize(16, 16) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    SymbolImage::paint(painter, QRectF(0, 0, 16, 16), symbol, color);
    return QIcon(pixmap);
}

// A menu reads "&" as the mark of a mnemonic: names (apps, actions, models) keep theirs.
QString menuText(QString title)
{
    // "R&D" becomes "R&&D", which the menu shows as "R&D" again.
    return title.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// Asks for the desktop's own scheme, because the icon sits in the desktop's tray and not in a
// window of the program. Anything but PreferDark counts as not dark.
bool isDarkDesktop()
{
    return Theme::shared().desktopAppearance().colorScheme() == DesktopAppearance::ColorScheme::PreferDark;
}

} // namespace

StatusMenu::StatusMenu(Services services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_menu(new QMenu())
{
    m_menu->setAccessibleName(QStringLiteral("Scrivlet"));
    keepThemed(*m_menu);
    m_tray.setContextMenu(m_menu);
    m_tray.setToolTip(QStringLiteral("Scrivlet"));
    // A menu is rebuilt the moment before it opens, so every row reflects that moment.
    connect(m_menu, &QMenu::aboutToShow, this, &StatusMenu::rebuild);
    // A left click opens the same menu.
    connect(&m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // The visibility check keeps a click from popping up a menu that is already open.
        if (reason == QSystemTrayIcon::Trigger && !m_menu->isVisible())
            m_menu->popup(QCursor::pos());
    });

    m_blink.setInterval(blinkInterval);
    connect(&m_blink, &QTimer::timeout, this, &StatusMenu::blinkTick);
    AppState& state = m_services.state;
    connect(&state, &AppState::workingChanged, this, &StatusMenu::updateIcon);
    connect(&state, &AppState::pausedUntilChanged, this, &StatusMenu::updateIcon);
    connect(&state.permissions(), &PermissionMonitor::trustedChanged, this, &StatusMenu::updateIcon);
    // The icon also depends on the desktop's colour scheme, so the present frame is drawn again;
    // the state and a running blink are left alone.
    connect(&Theme::shared(), &Theme::changed, this, [this] { setFrame(m_frame); });
    // Sets the first icon and tooltip, since no signal has come yet.
    updateIcon();
}

StatusMenu::~StatusMenu()
{
    // The menu was made without a parent, so it is freed here. The QPointer is null if the menu is
    // already gone, and deleting null does nothing.
    delete m_menu.data();
}

void StatusMenu::show()
{
    m_tray.show();
}

void StatusMenu::updateIcon()
{
    const bool paused = m_services.state.isPaused();
    // Work is checked before the pause, so a fix that runs during a pause still blinks.
    if (m_services.state.isWorking()) {
        // The picture changes with the first tick.
        if (!m_blink.isActive()) {
            // Started only when idle: starting a running timer begins its interval anew, so
            // repeated signals could hold back the tick.
            m_blink.start();
            m_stateText = QStringLiteral("Working");
        }
    } else {
        // The timer may stop while the blink frame is on screen, so a still frame is set at once.
        m_blink.stop();
        m_stateText = paused ? QStringLiteral("Paused") : QStringLiteral("Ready");
        setFrame(paused ? TrayIcons::Frame::Paused : TrayIcons::Frame::Normal);
    }
    // The tray has no accessible value of its own: the state goes into the tooltip.
    m_tray.setToolTip(QStringLiteral("Scrivlet · ") + m_stateText);
}

void StatusMenu::blinkTick()
{
    m_blinkFrame = !m_blinkFrame;
    setFrame(m_blinkFrame ? TrayIcons::Frame::Blink : TrayIcons::Frame::Normal);
}

void StatusMenu::setFrame(TrayIcons::Frame frame)
{
    // Kept so that a theme change can draw the same frame again.
    m_frame = frame;
    m_tray.setIcon(TrayIcons::icon(frame, isDarkDesktop()));
}

void StatusMenu::rebuild()
{
    AppState& state = m_services.state;
    // A pause that ended while the computer slept ends now, for the shortcuts as for the menu.
    state.checkPauseEnd();
    // A shortcut another program held at start may be free by now.
    if (!m_services.coordinator.shortcutFailures().isEmpty())
        m_services.coordinator.registerShortcuts();

    // With one of the program's own windows in front this stays empty, and the rows are built
    // without a front application.
    std::optional<RunningApplication> front;
    if (!m_services.workspace.isOwnWindowInFront())
        front = m_services.workspace.frontApplication();
    // Asked once and kept, so the version in the row and the release that run opens are the same,
    // even if a newer one becomes known while the menu is open.
    m_updateAtBuild = m_services.availableUpdate ? m_services.availableUpdate() : std::nullopt;
    const std::optional<QString> version = m_updateAtBuild ? std::optional(m_updateAtBuild->version) : std::nullopt;
    const QList<MenuRow> rows = statusMenuRows(StatusMenuState::from(state, front, m_services.clock.now(), version));

    // Actions leave the menu at once but are destroyed on a later turn, in case one is still in
    // use. A submenu's action belongs to the submenu and goes with it, hence the parent check.
    for (QAction* action : m_menu->actions()) {
        m_menu->removeAction(action);
        if (action->parent() == m_menu)
            action->deleteLater();
    }
    // Submenus are children of the menu and would pile up with each opening. Only direct ones are
    // listed, because deeper ones are destroyed with their parents.
    for (QMenu* submenu : m_menu->findChildren<QMenu*>(Qt::FindDirectChildrenOnly))
        submenu->deleteLater();
    addRows(*m_menu, rows);
    emit rebuilt();
}

void StatusMenu::addRows(QMenu& menu, const QList<MenuRow>& rows)
{
    // Symbols are drawn as pictures in this colour, so a changed text colour reaches them at the
    // next rebuild.
    const QColor text = menu.palette().color(QPalette::Text);
    for (const MenuRow& row : rows) {
        switch (row.kind) {
        case MenuRow::Kind::Header: {
            // Without the callback the tray is taken to keep widgets.
            if (m_services.dropsMenuWidgets && m_services.dropsMenuWidgets()) {
                // A D-Bus tray shows only plain rows: the header becomes two.
                const StatusLine line = statusLine(StatusLineInputs::from(m_services.state, m_services.clock.now()));
                const StatsStore& stats = m_services.state.stats();
                menu.addAction(menuText(QStringLiteral("Scrivlet — ") + line.text))->setEnabled(false);
                menu.addAction(QStringLiteral("%1 %2 · %3 %4")
                                   .arg(stats.fixesToday())
                                   .arg(fixesTodayLabel(stats.fixesToday()))
                                   .arg(stats.typosToday())
                                   .arg(typosCaughtLabel(stats.typosToday())))
                    ->setEnabled(false);
            } else {
                // The action belongs to the menu and owns its widget, so when rebuild deletes the
                // action, the old header and its signal connections go too.
                auto* header = new QWidgetAction(&menu);
                // Left enabled: a disabled action greys its widget out.
                header->setDefaultWidget(new MenuHeader(m_services.state, m_services.clock));
                menu.addAction(header);
            }
            break;
        }
        case MenuRow::Kind::Separator:
            menu.addSeparator();
            break;
        case MenuRow::Kind::Submenu: {
            QMenu* submenu = menu.addMenu(symbolIcon(row.symbol, text), menuText(row.title));
            // A menu is a window of its own: the palette does not pass down to it.
            keepThemed(*submenu);
            // Nested rows are handled the same way, to whatever depth the row tree has.
            addRows(*submenu, row.children);
            break;
        }
        case MenuRow::Kind::Item: {
            // The keys are shown, not bound: the shortcut column of the row, after a tab.
            const QString title = row.keys.isEmpty()
                ? menuText(row.title)
                : menuText(row.title) + QLatin1Char('\t') + row.keys.toString(QKeySequence::NativeText);
            QAction* action = menu.addAction(title);
            QIcon icon = symbolIcon(row.symbol, text);
            // The logo replaces the symbol only when the provider is known and has an image;
            // otherwise the symbol stays.
            if (!row.providerLogo.isEmpty()) {
                if (const auto definition = m_services.state.providers().definition(row.providerLogo))
                    if (const std::optional<QPixmap> logo = ProviderTile::menuImage(*definition, 16))
                        icon = QIcon(*logo);
            }
            action->setIcon(icon);
            action->setIconVisibleInMenu(true);
            action->setEnabled(row.enabled);
            // Only checked rows become checkable, so the others show no empty box.
            if (row.checked) {
                action->setCheckable(true);
                action->setChecked(true);
            }
            // Copied because the row list is local to rebuild and gone by the time of a click.
            const MenuCommand command = row.command;
            connect(action, &QAction::triggered, this, [this, command] { choose(command); });
            break;
        }
        }
    }
}

// The command is copied into the callback, as the caller's may be gone when it runs. With this
// object as context, the call is dropped if the object is destroyed first.
void StatusMenu::choose(const MenuCommand& command)
{
    // After the menu has closed, never while it tracks the pointer.
    QTimer::singleShot(0, this, [this, command] { run(command); });
}

void StatusMenu::run(const MenuCommand& command)
{
    AppState& state = m_services.state;
    WindowManager& windows = m_services.windows;
    using Kind = MenuCommand::Kind;
    switch (command.kind) {
    case Kind::None:
        break;
    case Kind::ShowAccessibilityAlert:
        m_services.coordinator.showAccessibilityAlert();
        break;
    case Kind::ShowSettings:
        windows.showSettings(command.pane);
        break;
    case Kind::RunAction:
        // The row carries only the id, so the action is fetched now: one deleted since the menu
        // was built does nothing.
        if (const std::optional<WritingAction> action = state.actions().action(command.id))
            m_services.coordinator.run(*action);
        break;
    case Kind::TogglePalette:
        m_services.coordinator.togglePalette();
        break;
    case Kind::Resume:
        state.resume();
        break;
    case Kind::PauseForAnHour:
        state.pauseForAnHour();
        break;
    case Kind::PauseUntilTomorrow:
        state.pauseUntilTomorrowMorning();
        break;
    case Kind::ToggleApp:
        // Sets the opposite of what the row showed, even if the rule has changed since: a row
        // built as allowed stores false.
        state.apps().setRule({command.id, command.name, !command.wasAllowed});
        state.apps().save();
        break;
    case Kind::ShowHistory:
        windows.showHistory();
        break;
    case Kind::ShowUpdate:
        // Does nothing unless the last rebuild found a release.
        if (m_services.showUpdate && m_updateAtBuild)
            m_services.showUpdate(*m_updateAtBuild);
        break;
    case Kind::CheckForUpdates:
        if (m_services.checkForUpdates)
            m_services.checkForUpdates();
        break;
    case Kind::ShowSupport:
        windows.showSupport();
        break;
    case Kind::ShowAbout:
        windows.showAbout();
        break;
    case Kind::ChooseEngine:
        // The choice is stored first, so the new default is in place when the preload begins.
        state.prefs().setDefaultEngine(command.engine);
        state.preloadModel();
        break;
    case Kind::Quit:
        if (m_services.quit)
            m_services.quit();
        break;
    }
}

} // namespace scrivlet
