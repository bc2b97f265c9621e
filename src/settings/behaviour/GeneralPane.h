#pragma once

#include <QPointer>
#include <QWidget>

#include <optional>

class QAbstractButton;
class QComboBox;
class QHBoxLayout;
class QLabel;

namespace scrivlet {

class EnginePicker;
class Preferences;
class RadioMark;
class RowText;
class Switch;
struct SettingsContext;

// The General pane: what a shortcut does (preview or replace at once, language, an empty
// selection), how text is put back, the default model, start-up (login, taskbar), the
// accessibility permission and updates. Every control but the login switch writes one setting on
// the user's action; the login switch shows what the autostart entry holds after each attempt.
class GeneralPane : public QWidget
{
    Q_OBJECT

public:
    explicit GeneralPane(SettingsContext& context, QWidget* parent = nullptr);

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

    SettingsContext& m_context;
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

} // namespace scrivlet
