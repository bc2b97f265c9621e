// The update check over two loopback servers (the service and the website): which release wins,
// what each request looks like, when the launch check runs, and the alerts with their answers.
#include "core/ServiceEndpoints.h"
#include "core/UserDefaults.h"
#include "model/Preferences.h"
#include "platform/fake/FakeClock.h"
#include "platform/fake/FakeDesktopOpener.h"
#include "shell/Installer.h"
#include "shell/UpdateChecker.h"
#include "support/LoopbackHttpServer.h"
#include "support/RecordingAlerts.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace scrivlet;
using namespace scrivlet::test;
using namespace std::chrono_literals;

namespace {

// The version the user is taken to have, handed to the checker through endpoints(). The table rows
// are built around it: 2.5 is newer, 2.4 is a tie, and 2.3 is older.
const QString running = QStringLiteral("2.4");

// Builds the service's document. The extra text is spliced in raw after the notes and replaces the
// default product field, so a caller that adds another key has to repeat the product as well.
QByteArray serviceJson(const char* version, const char* extra = "\"product\":\"scrivlet\"")
{
    return QByteArray("{\"version\":\"") + version
        + "\",\"downloadUrl\":\"https:/"
          "/service.example/"
        + version + "\",\"notes\":\"From the service\"," + extra + "}";
}

// The website's document has another shape: its link is under "url" instead of "downloadUrl", and
// it names no product.
QByteArray websiteJson(const char* version)
{
    return QByteArray("{\"version\":\"") + version
        + "\",\"url\":\"https:/"
          "/site.example/"
        + version + "\",\"notes\":\"From the website\"}";
}

// The release the checker should make of serviceJson(version). Version, link and notes have to
// stay in step with that function, because the tests compare whole AppRelease values.
AppRelease serviceRelease(const char* version)
{
    return {QString::fromLatin1(version), QUrl(QStringLiteral("https://service.example/") + QLatin1String(version)),
        QStringLiteral("From the service"), std::nullopt};
}

// The counterpart for websiteJson(version). The different host and notes let a comparison tell
// which source won even when both versions are equal.
AppRelease websiteRelease(const char* version)
{
    return {QString::fromLatin1(version), QUrl(QStringLiteral("https://site.example/") + QLatin1String(version)),
        QStringLiteral("From the website"), std::nullopt};
}

// The outer optional is empty until the check has ended. The inner one is the answer, empty when
// no release was found. Both parameters are references that the coroutine uses after it has
// suspended, so the caller has to keep them alive until the outer optional is filled.
QCoro::Task<> fetchInto(std::optional<std::optional<AppRelease>>& result, UpdateChecker& checker)
{
    result = co_await checker.fetchLatest();
}

// A checker whose service and website are two loopback servers, on a fake clock, recording its
// alerts and what it opens.
struct UpdateScene
{
    // The endpoints are passed as a lambda over this scene, so they are worked out when the
    // checker calls it, from the servers' current addresses. The lambda holds the scene's address,
    // so a scene has to stay where it was built.
    UpdateScene()
        : defaults(folder.filePath(QStringLiteral("defaults.json")))
        , prefs(defaults)
        , clock(QDateTime(QDate(2026, 3, 10), QTime(9, 0)))
        , checker(clock, alerts, opener, [this] { return endpoints(); })
    {
        // Well under the ten seconds fetch() waits, so a source that hangs ends by the checker's
        // own timeout before the test gives up.
        checker.setTimeout(2s);
        // Pins the install kind, so the wording of the offer does not depend on how the test
        // itself was built or installed.
        checker.setInstallKindSource([] { return InstallKind::appFolder; });
    }

    // Each address carries a path of its own, /base and /site, so the tests can see whether the
    // checker keeps a path when it builds its requests and resolves links.
    ServiceEndpoints endpoints() const
    {
        return {QUrl(service.baseUrl() + QStringLiteral("/base")), QUrl(website.baseUrl() + QStringLiteral("/site")),
            running, QStringLiteral("1")};
    }

    void answer(const LoopbackResponse& fromService, const LoopbackResponse& fromWebsite)
    {
        service.respondWith(fromService);
        website.respondWith(fromWebsite);
    }

    // Runs fetchLatest() to its end and returns its answer; an empty result means the check ended
    // without a usable release.
    std::optional<AppRelease> fetch()
    {
        std::optional<std::optional<AppRelease>> result;
        fetchInto(result, checker);
        // The wait spins the event loop, which the network replies need. On failure the process is
        // aborted instead of returning, because the suspended coroutine would still refer to the
        // local result.
        if (!QTest::qWaitFor([&] { return result.has_value(); }, 10000))
            qFatal("the check did not end");
        return *result;
    }

    // The order of these members matters. The defaults file lies in the folder and the preferences
    // wrap the defaults, so each is built after what it needs. The checker comes last because it
    // works with the clock, the alerts, the opener and the servers, and so it is also destroyed
    // before them.
    QTemporaryDir folder;
    UserDefaults defaults;
    Preferences prefs;
    FakeClock clock;
    RecordingAlerts alerts;
    FakeDesktopOpener opener;
    LoopbackHttpServer service;
    LoopbackHttpServer website;
    UpdateChecker checker;
};

// A source that is reachable but has nothing usable to say; tests use it to leave the other source
// to decide.
LoopbackResponse fails()
{
    return LoopbackResponse::text(500, "down");
}

} // namespace

// The data tables keep these types in their columns, and QTest::addColumn and QFETCH go through
// Qt's meta-type system. The declarations have to stand outside any namespace and before the first
// use.
Q_DECLARE_METATYPE(scrivlet::test::LoopbackResponse)
Q_DECLARE_METATYPE(std::optional<scrivlet::AppRelease>)
Q_DECLARE_METATYPE(scrivlet::ShellAlert)
Q_DECLARE_METATYPE(scrivlet::InstallKind)
Q_DECLARE_METATYPE(std::optional<qint64>)

class TestUpdateChecker : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this slot first and then calls comparesVersions() once for each row. "newer"
    // means that a is strictly newer than b, so equal versions expect false in both directions.
    void comparesVersions_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("newer");

        // Pieces are compared as numbers: 10 is greater than 9, while a comparison as text would
        // put "1.10" before "1.9".
        QTest::newRow("1.10 > 1.9") << "1.10"
                                    << "1.9" << true;
        QTest::newRow("1.9 < 1.10") << "1.9"
                                    << "1.10" << false;
        // A missing piece counts as 0, so 2 and 2.0 are equal. With the next row, neither side is
        // newer than the other.
        QTest::newRow("2.0 = 2") << "2.0"
                                 << "2" << false;
        QTest::newRow("2 = 2.0") << "2"
                                 << "2.0" << false;
        QTest::newRow("2.0.1 > 2") << "2.0.1"
                                   << "2" << true;
        // A piece that is not wholly a number counts as 0: "1-beta" becomes 0, so 2.1-beta is
        // compared as 2.0. That puts it below 2.1 and, in the next two rows, below 2.0.9 too.
        QTest::newRow("2.1-beta counts as 2.0, not > 2.1") << "2.1-beta"
                                                           << "2.1" << false;
        QTest::newRow("2.1-beta not > 2.0.9") << "2.1-beta"
                                              << "2.0.9" << false;
        QTest::newRow("2.0.9 > 2.1-beta") << "2.0.9"
                                          << "2.1-beta" << true;
        QTest::newRow("letter before digits counts 0") << "v3"
                                                       << "1" << false;
        // With the empty piece dropped, 1..2 reads as 1.2 and beats 1.1. Were it kept as 0, the
        // version would be 1.0.2 and would lose.
        QTest::newRow("empty pieces dropped") << "1..2"
                                              << "1.1" << true;
        // An empty text has no pieces, and the missing ones count as 0, so it equals 0 and loses
        // to 0.1 in the next row.
        QTest::newRow("empty is nothing") << ""
                                          << "0" << false;
        QTest::newRow("0.1 > empty") << "0.1"
                                     << "" << true;
        // A leading plus sign is accepted as part of the number: +3 is 3, not an unreadable piece
        // that would count 0.
        QTest::newRow("plus sign") << "+3"
                                   << "2" << true;
        QTest::newRow("minus sign") << "-1"
                                    << "0" << false;
        QTest::newRow("sign alone counts 0") << "1.+"
                                             << "1.0" << false;
        // The piece " 5" is not trimmed but counts 0, giving 1.0 against 1.0. Trimmed, it would be
        // 1.5 and newer.
        QTest::newRow("space counts 0") << "1. 5"
                                        << "1.0" << false;
        // The number does not fit in 64 bits, so it counts 0 and loses to 1 instead of wrapping
        // round or sticking at the largest value.
        QTest::newRow("out of range counts 0") << "99999999999999999999"
                                               << "1" << false;
        // These neighbours differ only as exact 64-bit integers; converted to double, both would
        // round to the same number and compare as equal.
        QTest::newRow("largest int64") << "9223372036854775807"
                                       << "9223372036854775806" << true;
        QTest::newRow("equal") << "2.4"
                               << "2.4" << false;
        QTest::newRow("trailing dot") << "2.4."
                                      << "2.4" << false;
    }

    void comparesVersions()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, newer);
        QCOMPARE(isNewerVersion(a, b), newer);
    }

    // Each row gives the reply of both sources and the release that should come out; an empty
    // expected value means that neither reply was usable.
    void takesTheNewestAcceptableRelease_data()
    {
        QTest::addColumn<LoopbackResponse>("fromService");
        QTest::addColumn<LoopbackResponse>("fromWebsite");
        QTest::addColumn<std::optional<AppRelease>>("expected");

        using R = LoopbackResponse;
        QTest::newRow("website newer") << R::json(200, serviceJson("2.4")) << R::json(200, websiteJson("2.5"))
                                       << std::optional(websiteRelease("2.5"));
        // 2.4 and 2.4.0 are equal as versions. The expected link and notes are the service's, so
        // the website has to be strictly newer to win.
        QTest::newRow("a tie goes to the service")
            << R::json(200, serviceJson("2.4")) << R::json(200, websiteJson("2.4.0"))
            << std::optional(serviceRelease("2.4"));
        QTest::newRow("website older") << R::json(200, serviceJson("2.6")) << R::json(200, websiteJson("2.5"))
                                       << std::optional(serviceRelease("2.6"));
        // The product is matched by case, so "Scrivlet" rules out the service's 9.0. The website's
        // 2.3 is returned although it is older than the running 2.4: fetchLatest() picks the
        // newest release offered and leaves the comparison with this copy to others.
        QTest::newRow("other product") << R::json(200, serviceJson("9.0", "\"product\":\"Scrivlet\""))
                                       << R::json(200, websiteJson("2.3")) << std::optional(websiteRelease("2.3"));
        QTest::newRow("no product") << R::json(200, serviceJson("9.0", "\"product\":null")) << fails()
                                    << std::optional<AppRelease>();
        // In this row and the next two, the refused source offers 9.0, which would win if it
        // counted. Status 200 is the one accepted here: even the other success codes, 204 and 201,
        // void the reply.
        QTest::newRow("service 204") << R::json(204, serviceJson("9.0")) << R::json(200, websiteJson("2.3"))
                                     << std::optional(websiteRelease("2.3"));
        QTest::newRow("service 500") << R::json(500, serviceJson("9.0")) << R::json(200, websiteJson("2.3"))
                                     << std::optional(websiteRelease("2.3"));
        QTest::newRow("website 201") << R::json(200, serviceJson("2.4")) << R::json(201, websiteJson("9.0"))
                                     << std::optional(serviceRelease("2.4"));
        QTest::newRow("both fail") << fails() << R::text(404, "") << std::optional<AppRelease>();

        // A null for an optional key is read as if the key were absent, so the release is still
        // accepted. Its notes are then unset, which is not the same as an empty text.
        AppRelease bare = serviceRelease("3.0");
        bare.notes.reset();
        QTest::newRow("null optionals are absent") << R::json(200,
            "{\"product\":\"scrivlet\",\"version\":\"3.0\",\"downloadUrl\":\"https:/"
            "/service.example/3.0\",\"notes\":null,\"minimumOS\":null}")
                                                   << fails() << std::optional(bare);
        // The website's key for the minimum system is minimumMacOS. Its minimumOS has the wrong
        // type here but does no harm, since that key belongs to the service's document.
        AppRelease withMinimum = websiteRelease("3.1");
        withMinimum.minimumSystemVersion = QStringLiteral("14.0");
        QTest::newRow("website keeps minimumMacOS")
            << fails()
            << R::json(200,
                   "{\"version\":\"3.1\",\"url\":\"https:/"
                   "/site.example/3.1\",\"notes\":\"From the website\",\"minimumMacOS\":\"14.0\",\"minimumOS\":5}")
            << std::optional(withMinimum);
        // In the service's document minimumOS does count, and a number where a text is expected
        // voids the whole release, not just that key. So 9.0 is passed over and the website's 2.3
        // is taken.
        QTest::newRow("mistyped optional voids the service")
            << R::json(200, serviceJson("9.0", "\"product\":\"scrivlet\",\"minimumOS\":14"))
            << R::json(200, websiteJson("2.3")) << std::optional(websiteRelease("2.3"));
        QTest::newRow("mistyped notes void the website") << R::json(200, serviceJson("2.4"))
                                                         << R::json(200,
                                                                "{\"version\":\"9\",\"url\":\"https:/"
                                                                "/site.example/9\",\"notes\":[\"x\"]}")
                                                         << std::optional(serviceRelease("2.4"));
        // The version has to be a JSON string; the number 9 is not converted.
        QTest::newRow("numeric version voids it") << fails()
                                                  << R::json(200,
                                                         "{\"version\":9,\"url\":\"https:/"
                                                         "/a.b/\"}")
                                                  << std::optional<AppRelease>();
        // The bracket opens an IPv6 host that is not closed, so QUrl finds the address invalid.
        QTest::newRow("bad url voids it") << fails()
                                          << R::json(200,
                                                 "{\"version\":\"9\",\"url\":\"http:/"
                                                 "/[oops\"}")
                                          << std::optional<AppRelease>();
        QTest::newRow("empty url voids it")
            << fails() << R::json(200, R"({"version":"9","url":""})") << std::optional<AppRelease>();
        QTest::newRow("missing url") << R::json(200, R"({"product":"scrivlet","version":"9"})") << fails()
                                     << std::optional<AppRelease>();
        // Neither reply is a JSON object: one does not parse at all, and the other is valid JSON
        // but an array.
        QTest::newRow("not JSON") << R::text(200, "<html>") << R::json(200, "[1]") << std::optional<AppRelease>();
        // The body starts with a complete 9.0 document, and the spaces after it are legal JSON.
        // Their number alone equals the limit, so the whole reply exceeds it, and size is the one
        // reason to refuse it.
        LoopbackResponse huge = R::json(200, websiteJson("9.0"));
        huge.body.append(LoopbackPiece {QByteArray(serviceReplyLimit, ' ')});
        QTest::newRow("a document over the limit")
            << R::json(200, serviceJson("2.4")) << huge << std::optional(serviceRelease("2.4"));
    }

    void takesTheNewestAcceptableRelease()
    {
        QFETCH(LoopbackResponse, fromService);
        QFETCH(LoopbackResponse, fromWebsite);
        QFETCH(std::optional<AppRelease>, expected);

        UpdateScene scene;
        scene.answer(fromService, fromWebsite);
        QCOMPARE(scene.fetch(), expected);
    }

    // Shows that the two requests overlap, and checks the address and User-Agent of each.
    void asksBothSourcesAtOnce()
    {
        UpdateScene scene;
        // The body starts empty and its document follows after 500 ms. Since the reply ends when
        // the connection closes, the connection stays open for that time. The delay has to stay
        // below the scene's two-second timeout, or the service's 2.5 would be dropped.
        LoopbackResponse slow = LoopbackResponse::json(200, {});
        slow.body.append(LoopbackPiece {serviceJson("2.5"), 500ms});
        slow.framing = LoopbackResponse::Framing::UntilClose;
        scene.service.respondWith(slow);
        // The website is asked while the service has not answered yet.
        bool serviceStillOpen = false;
        // Runs when the website is asked. Had the checker waited for the service first, its
        // connection would be gone by now. The handler writes to a local by reference, which works
        // because fetch() returns only after the check has ended.
        scene.website.setHandler([&](const LoopbackRequest&) {
            serviceStillOpen = scene.service.openConnections() == 1;
            return LoopbackResponse::json(200, websiteJson("2.4"));
        });
        QCOMPARE(scene.fetch(), std::optional(serviceRelease("2.5")));
        QVERIFY(serviceStillOpen);

        const LoopbackRequest& toService = scene.service.requests().first();
        QCOMPARE(toService.method, QByteArray("GET"));
        // The service's path is added after /base, and the product is sent in the query.
        QCOMPARE(toService.target, QByteArray("/base/api/app/latest?product=scrivlet"));
        QCOMPARE(toService.header("User-Agent"), userAgent());
        const LoopbackRequest& toWebsite = scene.website.requests().first();
        QCOMPARE(toWebsite.target, QByteArray("/site/updates.json"));
        QCOMPARE(toWebsite.header("User-Agent"), userAgent());
    }

    void aSourceThatHangsIsDroppedAtTheTimeout()
    {
        UpdateScene scene;
        // The service accepts the request but does not answer, so the check can end only by this
        // timeout. The website's reply, already in, is still used.
        scene.checker.setTimeout(300ms);
        scene.answer(LoopbackResponse::silence(), LoopbackResponse::json(200, websiteJson("2.3")));
        QCOMPARE(scene.fetch(), std::optional(websiteRelease("2.3")));
    }

    // The launch check is due 20 hours after the last one, which is 72,000 seconds. An empty
    // secondsSinceLast means that no check was ever recorded.
    void theLaunchCheckRunsOnlyWhenDue_data()
    {
        QTest::addColumn<bool>("automatic");
        QTest::addColumn<std::optional<qint64>>("secondsSinceLast");
        QTest::addColumn<bool>("checks");

        QTest::newRow("first launch") << true << std::optional<qint64>() << true;
        QTest::newRow("19 hours") << true << std::optional<qint64>(19 * 3600) << false;
        // One second short of the limit is too early, and exactly 72,000 seconds is enough, so the
        // limit itself is included.
        QTest::newRow("just under 20 hours") << true << std::optional<qint64>(71'999) << false;
        QTest::newRow("20 hours") << true << std::optional<qint64>(72'000) << true;
        // A negative age puts the last check an hour ahead of the clock. It counts as due, so a
        // clock that was set back cannot hold up the checks until that date has passed.
        QTest::newRow("a date in the future") << true << std::optional<qint64>(-3600) << true;
        // With no earlier check this would be due, so the setting alone stops it.
        QTest::newRow("switched off") << false << std::optional<qint64>() << false;
    }

    void theLaunchCheckRunsOnlyWhenDue()
    {
        QFETCH(bool, automatic);
        QFETCH(std::optional<qint64>, secondsSinceLast);
        QFETCH(bool, checks);

        UpdateScene scene;
        scene.prefs.setCheckForUpdates(automatic);
        // The age is subtracted from the fake clock's 9:00 on 10 March: 72,000 seconds gives 13:00
        // on 9 March, and -3600 gives 10:00 on the same day. Without a value nothing is stored.
        if (secondsSinceLast)
            scene.prefs.setLastUpdateCheck(scene.clock.now().addSecs(-*secondsSinceLast));
        const std::optional<QDateTime> before = scene.prefs.lastUpdateCheck();
        // What the settings file holds when the service sees the request.
        std::optional<QDateTime> storedWhenAsked;
        // A second UserDefaults reads the file afresh, so this sees what is on disk and not what
        // scene.prefs holds in memory. The new date has to be stored before the request goes out,
        // so that a check cut short still counts.
        scene.service.setHandler([&](const LoopbackRequest&) {
            storedWhenAsked = UserDefaults(scene.folder.filePath(QStringLiteral("defaults.json")))
                                  .date(Preferences::storageKey(Preferences::Setting::LastUpdateCheck));
            return LoopbackResponse::json(200, serviceJson("2.5"));
        });
        scene.website.respondWith(fails());
        // The spy has to be in place before the check starts, or it could miss the signal.
        QSignalSpy available(&scene.checker, &UpdateChecker::availableChanged);

        scene.checker.checkIfDue(scene.prefs);
        if (checks) {
            QVERIFY(available.wait(10000));
            QCOMPARE(scene.checker.available(), std::optional(serviceRelease("2.5")));
            QCOMPARE(scene.prefs.lastUpdateCheck(), std::optional(scene.clock.now()));
            QCOMPARE(storedWhenAsked, std::optional(scene.clock.now()));
        } else {
            // A check that does not run gives no signal to wait for, so this leaves time for a
            // wrong request to arrive.
            QTest::qWait(300);
            QVERIFY(scene.service.requests().isEmpty());
            QCOMPARE(scene.prefs.lastUpdateCheck(), before);
        }
        // Never an alert, and the check on request is not held up.
        QVERIFY(scene.alerts.shown.isEmpty());
        QVERIFY(!scene.checker.isChecking());
    }

    // The first round finds 2.5. The second finds nothing, yet moves the date forward and leaves
    // 2.5 available.
    void aFailedLaunchCheckStillCountsAndKeepsWhatWasFound()
    {
        UpdateScene scene;
        scene.answer(LoopbackResponse::json(200, serviceJson("2.5")), fails());
        QSignalSpy available(&scene.checker, &UpdateChecker::availableChanged);
        scene.checker.checkIfDue(scene.prefs);
        QVERIFY(available.wait(10000));

        // Exactly 20 hours on, so the second check is due; without this step checkIfDue() would
        // send nothing.
        scene.clock.advance(72'000);
        scene.answer(fails(), fails());
        scene.checker.checkIfDue(scene.prefs);
        // The servers count requests across both rounds: one each from the first and one each from
        // the second.
        QTRY_COMPARE(scene.service.requests().size(), 2);
        QTRY_COMPARE(scene.website.requests().size(), 2);
        // The servers have seen the requests, but the checker may still have to take in the failed
        // replies. The values below are read after that, so a late change would show.
        QTest::qWait(100);
        QCOMPARE(scene.prefs.lastUpdateCheck(), std::optional(scene.clock.now()));
        QCOMPARE(scene.checker.available(), std::optional(serviceRelease("2.5")));
        QVERIFY(scene.alerts.shown.isEmpty());
    }

    // The three ways a check on request can end. The website fails in each row, so the service's
    // reply alone decides.
    void checkNowEndsInAnAlert_data()
    {
        QTest::addColumn<LoopbackResponse>("fromService");
        QTest::addColumn<ShellAlert>("alert");

        // The expected alert comes from the same function the checker's offer is compared with;
        // its exact wording is tested in theOfferSaysWhatTheReleaseSays().
        QTest::newRow("newer") << LoopbackResponse::json(200, serviceJson("2.5"))
                               << updateAvailableAlert(serviceRelease("2.5"), running, InstallKind::appFolder);
        // One usable reply is enough for "up to date", even though the website failed.
        QTest::newRow("same") << LoopbackResponse::json(200, serviceJson("2.4"))
                              << ShellAlert {"You’re up to date", "Scrivlet 2.4 is the newest version.", {"OK"}};
        // The service answered, but a reply for another product is no use, so with the website
        // down this counts as a failed check.
        QTest::newRow("other product, website down")
            << LoopbackResponse::json(200, serviceJson("2.5", "\"product\":\"other\""))
            << ShellAlert {"Couldn’t check for updates", "Check your internet connection and try again.", {"OK"}};
    }

    void checkNowEndsInAnAlert()
    {
        QFETCH(LoopbackResponse, fromService);
        QFETCH(ShellAlert, alert);

        UpdateScene scene;
        scene.answer(fromService, fails());
        QSignalSpy checking(&scene.checker, &UpdateChecker::checkingChanged);
        scene.checker.checkNow();
        QVERIFY(scene.checker.isChecking());
        // Ignored while the request runs…
        scene.checker.checkNow();
        QTRY_COMPARE(scene.alerts.shown.size(), 1);
        QCOMPARE(scene.alerts.shown.first(), alert);
        // …and while its alert is open.
        scene.checker.checkNow();
        // Leaves time for a wrongly started second check to reach the service before the requests
        // are counted.
        QTest::qWait(200);
        QCOMPARE(scene.service.requests().size(), 1);
        QVERIFY(scene.checker.isChecking());

        // Answering the alert is what ends the check: until then isChecking() stays true, and
        // after it a new check could start.
        scene.alerts.answer(AlertPresenter::closedWithoutAnswer);
        QVERIFY(!scene.checker.isChecking());
        // One change to true and one back to false; the two ignored calls emitted nothing.
        QCOMPARE(checking.count(), 2);
        QVERIFY(scene.opener.openedUrls.isEmpty());
        // A check on request records no date, so it does not put off the next launch check.
        QVERIFY(scene.prefs.lastUpdateCheck() == std::nullopt);
    }

    void theOfferSaysWhatTheReleaseSays()
    {
        AppRelease release = serviceRelease("2.5");
        // The blank space around the notes is trimmed, while the tags and the ampersand inside
        // must come through unchanged.
        release.notes = QStringLiteral("  \n<b>Faster</b> & <i>safer</i>\n\n ");
        const ShellAlert alert = updateAvailableAlert(release, running, InstallKind::appFolder);
        QCOMPARE(alert.title, QStringLiteral("Scrivlet 2.5 is available"));
        const QString sentence = QStringLiteral(
            "You have 2.4. Download the new version, then drag it into ~/Applications to replace this one. Your "
            "settings, actions, and models stay right where they are.");
        QCOMPARE(alert.text, QStringLiteral("<b>Faster</b> & <i>safer</i>\n\n") + sentence);
        // The order is part of the contract: the tests answer by index, 0 for Download and 1 for
        // Later.
        QCOMPARE(alert.buttons, (QStringList {"Download", "Later"}));

        // Notes made of blank space alone are treated as none, so the empty line that would
        // separate them from the sentence goes too.
        release.notes = QStringLiteral(" \n\t ");
        QCOMPARE(updateAvailableAlert(release, running, InstallKind::appFolder).text, sentence);
    }

    // The offer tells how this copy is replaced: a package by the new package, an AppImage by
    // opening the new one (the installer offers the move), a build by building again.
    void theOfferSaysHowThisInstallIsReplaced_data()
    {
        QTest::addColumn<InstallKind>("kind");
        QTest::addColumn<QString>("replacement");

        QTest::newRow("package") << InstallKind::package
                                 << "Download the new version, then install the new package to replace this one.";
        QTest::newRow("AppImage") << InstallKind::appImage
                                  << "Download the new version and open it: Scrivlet offers to move it into "
                                     "~/Applications and starts it from there.";
        QTest::newRow("built") << InstallKind::built
                               << "Download the new version, then build it and run make install to replace this one.";
        QTest::newRow("app folder") << InstallKind::appFolder
                                    << "Download the new version, then drag it into ~/Applications to replace this "
                                       "one.";
    }
    void theOfferSaysHowThisInstallIsReplaced()
    {
        QFETCH(InstallKind, kind);
        QFETCH(QString, replacement);

        UpdateScene scene;
        // Replaces the app folder kind set by the scene. The checker asks this source when it
        // builds the offer, so it has to be set before the alert is shown.
        scene.checker.setInstallKindSource([kind] { return kind; });
        scene.checker.showUpdateAlert(serviceRelease("2.5"));
        QCOMPARE(scene.alerts.shown.size(), 1);
        // After the release's notes.
        QCOMPARE(scene.alerts.shown.first().text,
            QStringLiteral("From the service\n\nYou have 2.4. ") + replacement
                + QStringLiteral(" Your settings, actions, and models stay right where they are."));
    }

    // WEBSITE stands for the loopback server's address, which is known only once the scene exists.
    void downloadOpensOnlyWebLinks_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("opened");

        QTest::newRow("absolute https") << "https://cdn.example/Scrivlet-2.5.AppImage?x=1"
                                        << "https://cdn.example/Scrivlet-2.5.AppImage?x=1";
        QTest::newRow("absolute http") << "http://cdn.example/a"
                                       << "http://cdn.example/a";
        QTest::newRow("relative path") << "/downloads/2.5"
                                       << "WEBSITE/downloads/2.5";
        // The website's address ends in /site without a slash, so by the usual URL rules a
        // relative link replaces that last segment: downloads/2.5 becomes /downloads/2.5, not
        // /site/downloads/2.5.
        QTest::newRow("relative file") << "downloads/2.5"
                                       << "WEBSITE/downloads/2.5";
        // A link that is not http or https is not passed on to the desktop. Download then opens
        // the website's own page instead, so the button still leads somewhere.
        QTest::newRow("file scheme") << "file:///etc/passwd"
                                     << "WEBSITE/site";
        QTest::newRow("own scheme") << "scrivlet://fix?action=x"
                                    << "WEBSITE/site";
        QTest::newRow("javascript") << "javascript:alert(1)"
                                    << "WEBSITE/site";
        // The scheme is right, but without a host there is nothing to open, so this falls back to
        // the website too.
        QTest::newRow("https without host") << "https:///path"
                                            << "WEBSITE/site";
    }

    void downloadOpensOnlyWebLinks()
    {
        QFETCH(QString, url);
        QFETCH(QString, opened);

        UpdateScene scene;
        const QString website = scene.website.baseUrl();
        AppRelease release = serviceRelease("2.5");
        release.url = QUrl(url);
        scene.checker.showUpdateAlert(release);
        QCOMPARE(scene.alerts.shown.size(), 1);
        // Nothing opens before "Download" is pressed.
        QVERIFY(scene.opener.openedUrls.isEmpty());
        scene.alerts.answer(0);
        // replace() changes the string it is called on, so it works on a copy. Rows without the
        // placeholder pass through unchanged.
        QCOMPARE(scene.opener.openedUrls, QList<QUrl>({QUrl(QString(opened).replace("WEBSITE", website))}));
    }

    // Two offers are open at once, and each is turned down in its own way: by the Later button and
    // by closing the alert without an answer.
    void laterAndEscapeOpenNothing()
    {
        UpdateScene scene;
        scene.checker.showUpdateAlert(serviceRelease("2.5"));
        scene.checker.showUpdateAlert(serviceRelease("2.6"));
        scene.alerts.answer(1);
        scene.alerts.answer(AlertPresenter::closedWithoutAnswer);
        QVERIFY(scene.opener.openedUrls.isEmpty());
    }

    void checkNowDownloadOpensTheNewRelease()
    {
        UpdateScene scene;
        // The website's 2.5 beats both the service's 2.4 and the running version, so this follows
        // a website release from the reply to the opened link.
        scene.answer(LoopbackResponse::json(200, serviceJson("2.4")), LoopbackResponse::json(200, websiteJson("2.5")));
        QSignalSpy available(&scene.checker, &UpdateChecker::availableChanged);
        scene.checker.checkNow();
        QTRY_COMPARE(scene.alerts.openCount(), 1);
        // The release is announced by the time the alert is up, without waiting for the user's
        // answer.
        QCOMPARE(available.count(), 1);
        QCOMPARE(scene.checker.available(), std::optional(websiteRelease("2.5")));
        scene.alerts.answer(0);
        QCOMPARE(scene.opener.openedUrls, QList<QUrl>({QUrl(QStringLiteral("https://site.example/2.5"))}));
        QVERIFY(!scene.checker.isChecking());
    }
};

// A QCoreApplication is enough for the event loop and the network, so no display is needed. The
// moc file is included below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestUpdateChecker)
#include "test_update_checker.moc"
