#pragma once

#include "core/CancelToken.h"
#include "core/ServiceEndpoints.h"
#include "shell/AppRelease.h"
#include "shell/ServiceRequest.h"
#include "shell/ShellAlert.h"

#include <QObject>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <optional>

namespace scrivlet {

class Clock;
class DesktopOpener;
class Preferences;
enum class InstallKind;

// Automatic checks wait this long after the last one.
inline constexpr std::chrono::seconds updateCheckInterval {72'000};

// Learns of newer versions from two sources at once: the service's GET /api/app/latest and the
// website's updates.json. A check at launch (at most every 20 hours, silent) and a check on request
// (always ending in an alert). Main thread only.
class UpdateChecker : public QObject
{
    Q_OBJECT

public:
    using EndpointSource = std::function<ServiceEndpoints()>;

    // `endpoints` is asked anew for every check (the program's: ServiceEndpoints::current).
    UpdateChecker(const Clock& clock, AlertPresenter& alerts, DesktopOpener& opener,
        EndpointSource endpoints = &ServiceEndpoints::current, QObject* parent = nullptr);
    ~UpdateChecker() override;

    // The newest release found newer than the running version; never cleared.
    const std::optional<AppRelease>& available() const { return m_available; }
    // True from checkNow() until its closing alert is closed.
    bool isChecking() const { return m_checking; }

    // Starts the silent check when automatic checks are on and the last one is 20 hours old (or
    // lies in the future: a wrong clock must not stop the checks). The time is stored first.
    void checkIfDue(Preferences& prefs);
    // Starts a check that ends in an alert; ignored while one runs.
    void checkNow();
    // The offer of a release: "Download" opens its link (web links only, else the website).
    void showUpdateAlert(const AppRelease& release);

    // The newest acceptable release of the two sources; none when neither gave one.
    QCoro::Task<std::optional<AppRelease>> fetchLatest();

    // How this copy was installed, which the update alert and About speak of (the program's:
    // currentInstallKind).
    InstallKind installKind() const { return m_installKind(); }
    void setInstallKindSource(std::function<InstallKind()> source) { m_installKind = std::move(source); }

    // For tests: the request timeout (15 s).
    void setTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }

signals:
    void availableChanged();
    void checkingChanged(bool checking);

private:
    QCoro::Task<> runAutomaticCheck();
    QCoro::Task<> runCheckNow();
    void setAvailable(const AppRelease& release);
    void setChecking(bool checking);

    const Clock& m_clock;
    AlertPresenter& m_alerts;
    DesktopOpener& m_opener;
    EndpointSource m_endpoints;
    std::function<InstallKind()> m_installKind;
    std::chrono::milliseconds m_timeout = serviceTimeout;
    CancelToken m_token;
    std::optional<AppRelease> m_available;
    bool m_checking = false;
};

// The link "Download" opens: an http or https link unchanged; a relative one resolved against the
// website; anything else (another scheme, a link that does not resolve) the website itself.
QUrl downloadLink(const QUrl& releaseUrl, const QUrl& website);

// The alerts' texts.
// "Download the new version, then …": what replaces this copy for its kind of install.
ShellAlert updateAvailableAlert(const AppRelease& release, const QString& runningVersion, InstallKind kind);
// The same in one line for the About window.
QString updateInstructions(InstallKind kind);
ShellAlert upToDateAlert(const QString& runningVersion);
ShellAlert updateCheckFailedAlert();

} // namespace scrivlet
