#pragma once

#include "shell/WindowOpener.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;

namespace scrivlet {

// Opens the program's windows on demand, at most one of each, and brings an open one forward
// instead of making a second. Main thread only.
class WindowManager : public QObject, public WindowOpener
{
    Q_OBJECT

public:
    // The program's one window manager, made on first use after the QApplication.
    static WindowManager& shared();

    explicit WindowManager(QObject* parent = nullptr);
    ~WindowManager() override;

    // The settings window's place; shared with its views.
    SettingsNavigation& navigation() override { return m_navigation; }

    // Switches to `pane` when one is given, then shows the settings window (made once, raised
    // after that).
    void showSettings(std::optional<SettingsPane> pane = std::nullopt) override;

    // The settings window while it exists (tests look at it).
    QWidget* settingsWindow() const { return m_settingsWindow; }

private:
    void showPaneName();

    SettingsNavigation m_navigation;
    QPointer<QWidget> m_settingsWindow;
    QPointer<QLabel> m_paneLabel;
};

} // namespace scrivlet
