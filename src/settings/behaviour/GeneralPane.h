#pragma once

#include "settings/common/SettingsContext.h"
#include "settings/common/SettingsPage.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QAbstractButton;
class QComboBox;
class QHBoxLayout;
class QLabel;

namespace scrivlet {

class AppState;
class EnginePicker;
class PermissionMonitor;
class Preferences;
class RadioMark;
class RowText;
class Switch;
class UpdateChecker;
class WindowOpener;

// What the General pane reads and changes: the preferences, the accessibility permission, the
// update checker, the engines (which can run, what each is, the preload of the default), the
// program's windows (the guide, support) and the autostart entry.
struct GeneralServices
{
    Preferences& prefs;
    PermissionMonitor& permissions;
    UpdateChecker& updates;
    AppState& engines;
    WindowOpener& windows;
    AutostartAccess autostart;

    static GeneralServices of(SettingsContext& context);
};

// The General pane: what a shortcut does (preview or replace at once, language, an empty
// selection), how text is put back, the default model, start-up (login), the
// accessibility permission and updates. Every control but the login switch writes one setting on
// the user's action; the login switch shows what the autostart entry holds after each attempt.
class GeneralPane : public QWidget
{
    Q_OBJECT

public:
    explicit GeneralPane(GeneralServices services, QWidget* parent = nullptr);

    // Starts or stops launching at login as the user asked, then shows what the autostart entry holds;
    // a failure is shown under the switch until a change succeeds.
    void setOpenAtLogin(bool enabled);

    const std::optional<QString>& loginError() const { return m_loginError; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* behaviourCard();
    QWidget* insertCard();
    QWidget* modelCard();
    QWidget* startupCard();
    QWidget* permissionCard();
    QWidget* updatesCard();
    Switch* preferenceSwitch(const QString& name, bool (*read)(const Preferences&), void (*write)(Preferences&, bool));
    void refresh();
    void refreshModel();
    void refreshLogin();
    void refreshPermission();
    void refreshUpdates();

    GeneralServices m_services;
    bool m_openAtLogin = false;
    std::optional<QString> m_loginError;

    RadioMark* m_preview = nullptr;
    RadioMark* m_instant = nullptr;
    QComboBox* m_emptySelection = nullptr;
    QComboBox* m_insertMethod = nullptr;
    RowText* m_insertText = nullptr;
    QHBoxLayout* m_modelRow = nullptr;
    QPointer<QWidget> m_modelTile;
    RowText* m_modelText = nullptr;
    EnginePicker* m_picker = nullptr;
    Switch* m_login = nullptr;
    RowText* m_loginText = nullptr;
    QHBoxLayout* m_permissionRow = nullptr;
    QPointer<QWidget> m_permissionTile;
    RowText* m_permissionText = nullptr;
    QPointer<QWidget> m_permissionControl;
    RowText* m_versionText = nullptr;
    QAbstractButton* m_checkNow = nullptr;
    QList<std::pair<Switch*, bool (*)(const Preferences&)>> m_switches;
};

// The General pane as the settings window lists it.
class GeneralPage final : public SettingsPage
{
public:
    SettingsPane pane() const override { return SettingsPane::General; }
    QString title() const override { return QStringLiteral("General"); }
    QString symbol() const override { return QStringLiteral("gearshape.fill"); }
    QString colorHex() const override { return QStringLiteral("8E99A5"); }
    QStringList keywords() const override;
    QWidget* makeWidget(SettingsContext& context) const override
    {
        return new GeneralPane(GeneralServices::of(context));
    }
};

} // namespace scrivlet
