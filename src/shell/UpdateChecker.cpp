/*
 * Looks for a newer release and tells the user about it. The automatic check and the one the user
 * asks for share fetchLatest(), which asks the service and the website side by side and keeps the
 * newer answer. The automatic check just records what it found, while checkNow() also shows an
 * alert for each outcome. The coroutines may resume after the checker is destroyed, so they hold a
 * QPointer to it and test that before touching members.
 */
#include "shell/UpdateChecker.h"

#include "model/Preferences.h"
#include "platform/Clock.h"
#include "platform/DesktopOpener.h"
#include "shell/Installer.h"

#include <QPointer>
#include <QUrlQuery>

namespace scrivlet {
namespace {

// No connection, a status other than 200 and an unusable body are not told apart by the caller.
// The parameters are copies, so they stay valid while the request is awaited.
QCoro::Task<std::optional<AppRelease>> fetchFromService(QUrl base, std::chrono::milliseconds timeout, CancelToken token)
{
    ServiceCall call;
    call.url = appendingPath(base, QStringLiteral("/api/app/latest"));
    QUrlQuery query(call.url);
    query.addQueryItem(QStringLiteral("product"), QStringLiteral("scrivlet"));
    call.url.setQuery(query);
    call.timeout = timeout;
    const std::optional<ServiceReply> reply = co_await sendServiceRequest(std::move(call), token);
    if (!reply || reply->status != 200)
        co_return std::nullopt;
    co_return AppRelease::fromServiceJson(reply->body);
}

QCoro::Task<std::optional<AppRelease>> fetchFromWebsite(
    QUrl website, std::chrono::milliseconds timeout, CancelToken token)
{
    ServiceCall call;
    call.url = appendingPath(website, QStringLiteral("updates.json"));
    call.timeout = timeout;
    const std::optional<ServiceReply> reply = co_await sendServiceRequest(std::move(call), token);
    if (!reply || reply->status != 200)
        co_return std::nullopt;
    co_return AppRelease::fromWebsiteJson(reply->body);
}

bool isWebLink(const QUrl& url)
{
    // The host is required as well, so a bare "https:" does not count as a web link.
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty()
        && (scheme == QLatin1String("https") || scheme == QLatin1String("http"));
}

// What replaces this copy, by how it was installed.
QString replacementSentence(InstallKind kind)
{
    // Each text begins with the full stop that ends the caller's "You have 1.2". The app folder's
    // text sits after the switch, where it also serves a value outside the enum.
    switch (kind) {
    case InstallKind::package:
        return QStringLiteral(". Download the new version, then install the new package to replace this one.");
    case InstallKind::appImage:
        return QStringLiteral(". Download the new version and open it: Scrivlet offers to move it into ~/Applications "
                              "and starts it from there.");
    case InstallKind::built:
        return QStringLiteral(". Download the new version, then build it and run make install to replace this one.");
    case InstallKind::appFolder:
        break;
    }
    return QStringLiteral(". Download the new version, then drag it into ~/Applications to replace this one.");
}

} // namespace

QUrl downloadLink(const QUrl& releaseUrl, const QUrl& website)
{
    // A link with its own scheme is taken as it is or replaced by the website, so "file:" and
    // "ftp:" links are never opened. One without a scheme, such as "files/new", is resolved
    // against the website first.
    if (!releaseUrl.scheme().isEmpty())
        return isWebLink(releaseUrl) ? releaseUrl : website;
    const QUrl resolved = website.resolved(releaseUrl);
    return isWebLink(resolved) ? resolved : website;
}

QString updateInstructions(InstallKind kind)
{
    switch (kind) {
    case InstallKind::package:
        return QStringLiteral("To update, install the new package.");
    case InstallKind::appImage:
        return QStringLiteral("To update, open the new version: Scrivlet offers to move it into ~/Applications.");
    case InstallKind::built:
        return QStringLiteral("To update, build the new version and run make install.");
    case InstallKind::appFolder:
        break;
    }
    return QStringLiteral("To update, drag the new version into ~/Applications.");
}

ShellAlert updateAvailableAlert(const AppRelease& release, const QString& runningVersion, InstallKind kind)
{
    QString text = QStringLiteral("You have ") + runningVersion + replacementSentence(kind)
        + QStringLiteral(" Your settings, actions, and models stay right where they are.");
    const QString notes = release.notes.value_or(QString()).trimmed();
    if (!notes.isEmpty())
        text = notes + QStringLiteral("\n\n") + text;
    // The button order matters: the handlers in runCheckNow() and showUpdateAlert() take answer 0
    // to mean Download.
    return {QStringLiteral("Scrivlet ") + release.version + QStringLiteral(" is available"), text,
        {QStringLiteral("Download"), QStringLiteral("Later")}};
}

ShellAlert upToDateAlert(const QString& runningVersion)
{
    return {QStringLiteral("You’re up to date"),
        QStringLiteral("Scrivlet ") + runningVersion + QStringLiteral(" is the newest version."),
        {QStringLiteral("OK")}};
}

ShellAlert updateCheckFailedAlert()
{
    return {QStringLiteral("Couldn’t check for updates"),
        QStringLiteral("Check your internet connection and try again."), {QStringLiteral("OK")}};
}

UpdateChecker::UpdateChecker(
    const Clock& clock, AlertPresenter& alerts, DesktopOpener& opener, EndpointSource endpoints, QObject* parent)
    : QObject(parent)
    , m_clock(clock)
    , m_alerts(alerts)
    , m_opener(opener)
    , m_endpoints(std::move(endpoints))
    , m_installKind(&currentInstallKind)
{ }

UpdateChecker::~UpdateChecker()
{
    // fetchLatest() gives its requests a child of this token.
    m_token.cancel();
}

void UpdateChecker::checkIfDue(Preferences& prefs)
{
    if (!prefs.checkForUpdates())
        return;
    const QDateTime now = m_clock.now();
    if (const std::optional<QDateTime>& last = prefs.lastUpdateCheck()) {
        // The interval's count is compared with seconds, so its unit must be seconds. A negative
        // difference means the stored time lies in the future, as after the clock was set back;
        // the check then runs instead of waiting for that time to come.
        const qint64 since = last->secsTo(now);
        if (since >= 0 && since < updateCheckInterval.count())
            return;
    }
    // Stored before any request goes out, so a failed check also waits its 20 hours.
    prefs.setLastUpdateCheck(now);
    // The returned task is dropped, which does not stop a QCoro coroutine; it goes on by itself.
    runAutomaticCheck();
}

QCoro::Task<> UpdateChecker::runAutomaticCheck()
{
    QPointer<UpdateChecker> self(this);
    const QString running = m_endpoints().version;
    const std::optional<AppRelease> latest = co_await fetchLatest();
    // A failed automatic check ends here without an alert.
    if (!self || !latest)
        co_return;
    if (isNewerVersion(latest->version, running))
        setAvailable(*latest);
}

void UpdateChecker::checkNow()
{
    // The flag stays set until the alert is answered, not just until the fetch ends, so a second
    // call while the alert is open does nothing. Automatic checks do not use it and may run
    // alongside.
    if (m_checking)
        return;
    setChecking(true);
    runCheckNow();
}

QCoro::Task<> UpdateChecker::runCheckNow()
{
    QPointer<UpdateChecker> self(this);
    const QString running = m_endpoints().version;
    const std::optional<AppRelease> latest = co_await fetchLatest();
    if (!self)
        co_return;
    // This is where the flag is cleared, so each branch below must pass it on to the presenter.
    // Were it not called, later calls of checkNow() would return at once.
    const auto done = [self](int) {
        if (self)
            self->setChecking(false);
    };
    if (!latest) {
        m_alerts.present(updateCheckFailedAlert(), done);
    } else if (isNewerVersion(latest->version, running)) {
        setAvailable(*latest);
        const AppRelease release = *latest;
        const QUrl website = m_endpoints().website;
        // The handler holds copies of the release and the website because this coroutine, and its
        // locals, may be gone by the time the user answers.
        m_alerts.present(
            updateAvailableAlert(release, running, installKind()), [self, release, website, done](int answer) {
                if (self && answer == 0)
                    self->m_opener.openUrl(downloadLink(release.url, website));
                done(answer);
            });
    } else {
        m_alerts.present(upToDateAlert(running), done);
    }
}

// Shows a release that is already known: no request goes out and the checking flag is left alone.
// The endpoints are read once, so the version shown and the website used for the link belong
// together.
void UpdateChecker::showUpdateAlert(const AppRelease& release)
{
    QPointer<UpdateChecker> self(this);
    const ServiceEndpoints endpoints = m_endpoints();
    m_alerts.present(
        updateAvailableAlert(release, endpoints.version, installKind()), [self, release, endpoints](int answer) {
            if (self && answer == 0)
                self->m_opener.openUrl(downloadLink(release.url, endpoints.website));
        });
}

QCoro::Task<std::optional<AppRelease>> UpdateChecker::fetchLatest()
{
    const ServiceEndpoints endpoints = m_endpoints();
    const CancelToken token = m_token.child();
    // Both start now and run side by side; the service's answer is taken first.
    QCoro::Task<std::optional<AppRelease>> service = fetchFromService(endpoints.serviceBase, m_timeout, token);
    QCoro::Task<std::optional<AppRelease>> website = fetchFromWebsite(endpoints.website, m_timeout, token);
    // From the first wait on, the function works with locals and reads no member data, so it can
    // finish after the checker is gone.
    std::optional<AppRelease> best = co_await service;
    const std::optional<AppRelease> fromWebsite = co_await website;
    // The website wins only with a newer version or when the service gave none: service 1.4 and
    // website 1.5 give the website's release, while equal versions keep the service's.
    if (fromWebsite && (!best || isNewerVersion(fromWebsite->version, best->version)))
        best = fromWebsite;
    co_return best;
}

void UpdateChecker::setAvailable(const AppRelease& release)
{
    // Finding the same release again emits nothing. Both checks call this only for a newer
    // version, so a later check that fails or finds none leaves the earlier release in place.
    if (m_available == release)
        return;
    m_available = release;
    emit availableChanged();
}

void UpdateChecker::setChecking(bool checking)
{
    if (m_checking == checking)
        return;
    // Stored before the signal, so a slot that reads the state sees the new value.
    m_checking = checking;
    emit checkingChanged(checking);
}

} // namespace scrivlet
