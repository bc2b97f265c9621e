#pragma once

#include "app/StatusMenuModel.h"
#include "app/TrayIcons.h"
#include "shell/AppRelease.h"

#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>

#include <functional>
#include <optional>

namespace scrivlet {

class AppState;
class Clock;
class FixCoordinator;
class WindowManager;
class Workspace;

// The program's permanent surface: the tray icon, which blinks while a fix runs and dims while
// paused, and its menu, rebuilt from the state each time it opens (a left click opens it too).
// Every item's handler acts on the values it was built with, after the menu has closed.
class StatusMenu : public QObject
{
    Q_OBJECT

public:
    struct Services
    {
        AppState& state;
        FixCoordinator& coordinator;
        WindowManager& windows;
        Workspace& workspace;
        const Clock& clock;
        // Ends the program.
        std::function<void()> quit;
        // A known newer release; none when none is known.
        std::function<std::optional<AppRelease>()> availableUpdate;
        std::function<void(const AppRelease&)> showUpdate;
        std::function<void()> checkForUpdates;
        // Whether the tray drops widgets from menus (a D-Bus tray): the header becomes two rows.
        std::function<bool()> dropsMenuWidgets;
    };

    explicit StatusMenu(Services services, QObject* parent = nullptr);
    ~StatusMenu() override;

    // Puts the icon in the tray.
    void show();

    QSystemTrayIcon& trayIcon() { return m_tray; }
    QMenu& menu() { return *m_menu; }
    // The frame the icon shows now, and what the tray's tooltip says of the state.
    TrayIcons::Frame frame() const { return m_frame; }
    QString stateText() const { return m_stateText; }

    // Rebuilds the menu from the state now (what opening it does).
    void rebuild();
    // Runs a row's command (on the next turn, as after the menu closed).
    void choose(const MenuCommand& command);

signals:
    void rebuilt();

private:
    void updateIcon();
    void blinkTick();
    void setFrame(TrayIcons::Frame frame);
    void addRows(QMenu& menu, const QList<MenuRow>& rows);
    void run(const MenuCommand& command);

    Services m_services;
    QPointer<QMenu> m_menu;
    QSystemTrayIcon m_tray;
    QTimer m_blink;
    bool m_blinkFrame = false;
    TrayIcons::Frame m_frame = TrayIcons::Frame::Normal;
    QString m_stateText;
    // The release the update row was built with.
    std::optional<AppRelease> m_updateAtBuild;
};

} // namespace scrivlet
