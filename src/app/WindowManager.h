#pragma once

#include "shell/WindowOpener.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSize>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

class QWidget;

namespace scrivlet {

class Preferences;
class StartupNotification;
class UserDefaults;

// One of the program's windows, as the window manager makes it.
struct ManagedWindowSpec
{
    QString id;
    QString title;
    QSize size;
    // Equal to `size` for a window that cannot be resized.
    QSize minimumSize;

    bool isResizable() const { return size != minimumSize; }
    bool operator==(const ManagedWindowSpec&) const = default;
};

// Opens the program's five windows ("settings", "history", "support", "onboarding", "about") on
// demand, at most one of each: showing an open one only raises it; a closed one is forgotten, and
// the next show builds fresh content. Each window's frame is kept under "Scrivlet." + its id and
// restored at the next show (centred when none was kept); it is kept each time the window moves or
// is resized, so a crash loses none. The windows are listed in the taskbar while they are
// open (a taskbar entry without a window does not exist on X11). Closing the welcome guide counts as finishing it,
// except while the program quits and when the guide is only left (leaveOnboarding). Main thread only.
//
// The windows' content comes from one factory per window id, registered by the program at start;
// a window without one shows its title.
class WindowManager : public QObject, public WindowOpener
{
    Q_OBJECT

public:
    // Makes a window's content, fresh each time the window is made.
    using ContentFactory = std::function<QWidget*()>;

    // The program's one window manager (standard settings store, the program's preferences),
    // made on first use after the QApplication.
    static WindowManager& shared();

    // Frames are kept in `defaults`; `prefs` none: closing the welcome guide changes nothing.
    explicit WindowManager(UserDefaults& defaults, Preferences* prefs = nullptr, QObject* parent = nullptr);
    ~WindowManager() override;

    // The five windows, in the order above.
    static const QList<ManagedWindowSpec>& windowSpecs();
    static std::optional<ManagedWindowSpec> windowSpec(const QString& id);

    // The content of the window `id` from now on (an open window keeps what it shows).
    void setContentFactory(const QString& id, ContentFactory factory);

    // The settings window's place; shared with its views.
    SettingsNavigation& navigation() override { return m_navigation; }

    // Switches to `pane` when one is given, then shows the settings window.
    void showSettings(std::optional<SettingsPane> pane = std::nullopt) override;
    void showHistory() override;
    void showSupport() override;
    void showOnboarding() override;
    void showAbout() override;
    // Shows the window `id` (one of the five; anything else does nothing).
    void show(const QString& id);
    // Closes the window `id` when it is open.
    void closeWindow(const QString& id) override;
    void leaveOnboarding() override;

    // The open window `id`, or none.
    QWidget* window(const QString& id) const;
    // Whether any managed window is visible.
    bool hasVisibleWindow() const;
    QWidget* settingsWindow() const { return window(QStringLiteral("settings")); }

    // Set once the program has agreed to quit: open windows' frames are kept, and closing windows
    // from now on changes no setting.
    void setTerminating();
    bool isTerminating() const { return m_terminating; }

    // What the windows' Ctrl+Q does; the program quits through it.
    void setOnQuit(std::function<void()> onQuit) { m_onQuit = std::move(onQuit); }

    // A later start handed over its request with the launch id `startupId`: the next window shown
    // answers that launch (the window manager may give it the focus, the launch feedback ends).
    void answerLaunch(const QString& startupId);
    // Ends a launch no window answered (a request that opened nothing).
    void endLaunch();
    // The launch feedback's service (the desktop's by default).
    void setStartupNotification(StartupNotification& notification) { m_startup = &notification; }

    // The settings key a window's frame is kept under.
    static QString frameKey(const QString& id);

signals:
    void windowOpened(const QString& id);
    void windowClosed(const QString& id);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* makeWindow(const ManagedWindowSpec& spec);
    void addWindowKeys(QWidget* window);
    void keepFrame(const QString& id, const QWidget* window);
    void forget(const QString& id);

    UserDefaults& m_defaults;
    Preferences* m_prefs;
    SettingsNavigation m_navigation;
    QHash<QString, QPointer<QWidget>> m_windows;
    QHash<QString, ContentFactory> m_factories;
    bool m_terminating = false;
    // Set while the welcome guide closes without being finished.
    bool m_leavingOnboarding = false;
    std::function<void()> m_onQuit;
    StartupNotification* m_startup;
    // The windows moved or resized since their frames were last kept.
    QSet<QString> m_movedWindows;
    QTimer m_frameWrite;
    QString m_launchId;
};

} // namespace scrivlet
