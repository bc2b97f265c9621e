// Where the service and the website are, the version, and adding a path to a base that has one.
#include "core/BuildSettings.h"
#include "core/ServiceEndpoints.h"

#include <QTest>

using namespace scrivlet;

// A data column of QTest has to be a type the meta-object system knows. The optional lets a row
// tell a variable that is not set (nullopt) from one that is set to empty text.
Q_DECLARE_METATYPE(std::optional<QString>)

class TestServiceEndpoints : public QObject
{
    Q_OBJECT

private slots:
    // The rows pin the order of the sources. The service address comes from the environment, then
    // the build, then the built-in address; the website has the same order without the environment
    // step.
    void resolvesEachEndpointFromTheFirstSourceThatParses_data()
    {
        QTest::addColumn<std::optional<QString>>("environment");
        QTest::addColumn<QString>("builtService");
        QTest::addColumn<QString>("builtWebsite");
        QTest::addColumn<QUrl>("service");
        QTest::addColumn<QUrl>("website");

        const QString built = QStringLiteral("https://built.example/api");
        const QString site = QStringLiteral("https://site.example");
        QTest::newRow("environment wins") << std::optional(QStringLiteral("http://127.0.0.1:9/v1")) << built << site
                                          << QUrl(QStringLiteral("http://127.0.0.1:9/v1")) << QUrl(site);
        // The optional holds a value here, but an empty one, and that counts the same as no
        // variable at all.
        QTest::newRow("empty environment falls through")
            << std::optional(QString()) << built << site << QUrl(built) << QUrl(site);
        // The bracket of the IPv6 host is never closed, so the text gives no valid URL and the
        // build's address is used instead.
        QTest::newRow("unparseable environment falls through")
            << std::optional(QStringLiteral("http://[::1")) << built << site << QUrl(built) << QUrl(site);
        // The trailing slash survives resolving. Joining with exactly one slash is left to
        // appendingPath, tested further down.
        QTest::newRow("taken as it comes") << std::optional(QStringLiteral("https://h/v1/")) << built << site
                                           << QUrl(QStringLiteral("https://h/v1/")) << QUrl(site);
        QTest::newRow("no environment") << std::optional<QString>() << built << site << QUrl(built) << QUrl(site);
        QTest::newRow("empty build settings use the built-in addresses")
            << std::optional<QString>() << QString() << QString() << builtInServiceUrl() << builtInWebsiteUrl();
        // An unclosed bracket and a space in the host both fail to parse, and each endpoint falls
        // back by itself.
        QTest::newRow("unparseable build settings too")
            << std::optional<QString>() << QStringLiteral("https://[x") << QStringLiteral("http://a b")
            << builtInServiceUrl() << builtInWebsiteUrl();
        QTest::newRow("the environment never moves the website")
            << std::optional(QStringLiteral("https://elsewhere.example")) << QString() << QString()
            << QUrl(QStringLiteral("https://elsewhere.example")) << builtInWebsiteUrl();
    }

    void resolvesEachEndpointFromTheFirstSourceThatParses()
    {
        QFETCH(std::optional<QString>, environment);
        QFETCH(QString, builtService);
        QFETCH(QString, builtWebsite);
        QFETCH(QUrl, service);
        QFETCH(QUrl, website);

        // The sources are handed over as plain values, so a row can play any environment without
        // changing the variables of the test process.
        EndpointSources sources;
        sources.environmentServiceUrl = environment;
        sources.builtServiceUrl = builtService;
        sources.builtWebsiteUrl = builtWebsite;
        const ServiceEndpoints endpoints = resolveEndpoints(sources);
        QCOMPARE(endpoints.serviceBase, service);
        QCOMPARE(endpoints.website, website);
    }

    // A default-constructed EndpointSources stands for a build that names neither value: the
    // version is then 1.0.0 and the build 1. Values that are given come back unchanged.
    void versionAndBuildFallBackWhenTheBuildGivesNone()
    {
        EndpointSources sources;
        QCOMPARE(resolveEndpoints(sources).version, QStringLiteral("1.0.0"));
        QCOMPARE(resolveEndpoints(sources).build, QStringLiteral("1"));
        sources.builtVersion = QStringLiteral("2.3.1");
        sources.builtBuild = QStringLiteral("57");
        QCOMPARE(resolveEndpoints(sources).version, QStringLiteral("2.3.1"));
        QCOMPARE(resolveEndpoints(sources).build, QStringLiteral("57"));
    }

    // The variable changes between calls within one process, so an address remembered from the
    // first call would fail the later comparisons.
    void theRunningProgramReadsTheEnvironmentOnEveryCall()
    {
        // A variable inherited from the shell that runs the test would otherwise decide the first
        // comparison.
        qunsetenv("SCV_API_URL");
        QCOMPARE(serviceBaseURL(), QUrl(QString::fromUtf8(build::apiUrl)));
        qputenv("SCV_API_URL", "http://127.0.0.1:1/base");
        QCOMPARE(serviceBaseURL(), QUrl(QStringLiteral("http://127.0.0.1:1/base")));
        QCOMPARE(websiteURL(), QUrl(QString::fromUtf8(build::websiteUrl)));
        qputenv("SCV_API_URL", "");
        QCOMPARE(serviceBaseURL(), QUrl(QString::fromUtf8(build::apiUrl)));
        qunsetenv("SCV_API_URL");
        QCOMPARE(appVersion(), QString::fromUtf8(build::version));
        QCOMPARE(userAgent(), QByteArray("Scrivlet/") + build::version);
    }

    void appendingAPathKeepsTheBasePath_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");

        QTest::newRow("base with a path") << "https://h/v1"
                                          << "/api/support"
                                          << "https://h/v1/api/support";
        QTest::newRow("base with a trailing slash") << "https://h/v1/"
                                                    << "/api/support"
                                                    << "https://h/v1/api/support";
        QTest::newRow("bare host") << "https://h"
                                   << "/api/app/latest"
                                   << "https://h/api/app/latest";
        // This path has no leading slash, so the join has to supply one, while the row after it
        // already has one in the base.
        QTest::newRow("website file") << "https://scrivlet.app"
                                      << "updates.json"
                                      << "https://scrivlet.app/updates.json";
        QTest::newRow("website with a slash") << "https://scrivlet.app/"
                                              << "updates.json"
                                              << "https://scrivlet.app/updates.json";
        // The new path goes in before the query: /x?k=v becomes /x/api/support?k=v.
        QTest::newRow("port and query kept") << "http://127.0.0.1:8080/x?k=v"
                                             << "/api/support"
                                             << "http://127.0.0.1:8080/x/api/support?k=v";
        // The base's %20 must not be encoded a second time, which would give %2520.
        QTest::newRow("escapes kept") << "https://h/a%20b"
                                      << "updates.json"
                                      << "https://h/a%20b/updates.json";
    }

    void appendingAPathKeepsTheBasePath()
    {
        QFETCH(QString, base);
        QFETCH(QString, path);
        QFETCH(QString, expected);
        // The fully encoded form is compared because that is where a doubled escape shows.
        QCOMPARE(appendingPath(QUrl(base), path).toString(QUrl::FullyEncoded), expected);
    }
};

QTEST_GUILESS_MAIN(TestServiceEndpoints)
#include "test_service_endpoints.moc"
