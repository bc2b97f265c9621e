/*
 * Turns each saveFailed signal into one warning toast through the given callback. The connection
 * lasts as long as the settings object, so whatever the callback uses must last as long too.
 */
#include "app/SettingsSaveNotice.h"

#include "core/UserDefaults.h"
#include "ui/Toast.h"

namespace scrivlet {

void tellWhenSettingsCannotBeSaved(UserDefaults& defaults, std::function<void(const ToastView&)> showToast)
{
    QObject::connect(
        &defaults, &UserDefaults::saveFailed, &defaults, [showToast = std::move(showToast)](const QString& message) {
            showToast({QStringLiteral("exclamationmark.triangle.fill"), QStringLiteral("Settings can’t be saved"),
                message + QStringLiteral(" Changes last until Scrivlet quits; each new change tries again."),
                Toast::Style::Warning});
        });
}

} // namespace scrivlet
