#pragma once

#include "settings/common/SettingsContext.h"
#include "welcome/GuideStep.h"

#include <functional>

namespace scrivlet {

class AccentButton;
class ActionStore;
class GlobalShortcuts;
class Keycaps;
class Preferences;
class ShortcutRecorder;
class ShortcutRecording;
class Switch;

// What the shortcut page reads and changes: the writing actions, the preferences, the recorders'
// count, the desktop's global shortcuts (for trial grabs), the beep and the autostart entry.
struct ShortcutStepServices
{
    ActionStore& actions;
    Preferences& prefs;
    ShortcutRecording& recording;
    GlobalShortcuts& shortcuts;
    std::function<void()> beep;
    AutostartAccess autostart;

    static ShortcutStepServices of(SettingsContext& context);
};

// The guide's page for the fix shortcut: the keys as caps, a recorder for other keys, whether a
// fix shows a preview first (written at once) and whether Scrivlet opens at login (applied only by
// "Continue"; a failure there is not shown, the guide moves on).
class ShortcutStep : public GuideStep
{
    Q_OBJECT

public:
    ShortcutStep(ShortcutStepServices services, std::function<void()> next, QWidget* parent = nullptr);

    QAbstractButton* primaryButton() const override;

    Keycaps* keycaps() const { return m_keycaps; }
    ShortcutRecorder* recorder() const { return m_recorder; }
    Switch* previewSwitch() const { return m_preview; }
    Switch* loginSwitch() const { return m_login; }
    bool openAtLogin() const { return m_openAtLogin; }

private:
    void refresh();

    ShortcutStepServices m_services;
    bool m_openAtLogin = true;
    Keycaps* m_keycaps;
    ShortcutRecorder* m_recorder;
    Switch* m_preview;
    Switch* m_login;
    AccentButton* m_continue;
};

} // namespace scrivlet
