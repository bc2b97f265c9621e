// Support messages: what goes on the wire, how the service's answers read, the e-mail check and
// the diagnostics with their one-line summary.
#include "core/ServiceEndpoints.h"
#include "platform/fake/FakeSystemIdentity.h"
#include "platform/linux/LinuxSystemIdentity.h"
#include "shell/SupportClient.h"
#include "support/LoopbackHttpServer.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace scrivlet;
using namespace scrivlet::test;
using namespace std::chrono_literals;

namespace {

using Outcome = Expected<QString, SupportError>;

// Starts a send and stores its result when it comes. Client and request are taken by value, so
// they live in the coroutine's frame while it is suspended; outcome is a reference and must stay
// alive until it is filled. The callers drop the task and wait for outcome to hold a value.
QCoro::Task<> sendInto(std::optional<Outcome>& outcome, SupportClient client, SupportRequest request)
{
    outcome = co_await client.send(request, CancelToken());
}

// The smallest request the tests send: no subject, name or diagnostics. Tests that need more add
// the fields to this one.
SupportRequest plainRequest()
{
    SupportRequest request;
    request.kind = SupportRequest::Kind::question;
    request.email = QStringLiteral("ada@example.org");
    // The typographic quotes and the markup check that text travels as UTF-8 and unchanged,
    // neither escaped nor stripped.
    request.message = QStringLiteral("How do I „fix“ this? <b>bold</b>");
    return request;
}

QStringList keysOf(const QJsonObject& object)
{
    // QJsonObject returns its keys sorted, so the expected lists are alphabetical and say nothing
    // about the order on the wire.
    return object.keys();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // The bytes are flushed when the file object goes out of scope, so a reader that comes after
    // this call sees all of them.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

// Both types appear as test columns, which Qt Test stores in QVariants.
Q_DECLARE_METATYPE(scrivlet::test::LoopbackResponse)
Q_DECLARE_METATYPE(std::optional<QString>)

class TestSupportClient : public QObject
{
    Q_OBJECT

private slots:
    void postsJsonUnderTheBasePath()
    {
        LoopbackHttpServer server;
        server.respondWith(LoopbackResponse::json(201, R"({"ticketId":"T-42"})"));
        std::optional<Outcome> outcome;
        // The base URL has a path of its own, and the target checked below shows that /api/support
        // is appended to /v1 rather than replacing it.
        sendInto(outcome, SupportClient(QUrl(server.baseUrl() + QStringLiteral("/v1"))), plainRequest());
        // The reply arrives through the event loop, which this macro keeps running; before that
        // outcome is empty and must not be dereferenced.
        QTRY_VERIFY(outcome.has_value());
        QCOMPARE(*outcome, Outcome(QStringLiteral("T-42")));

        // Exactly one request: a success is not followed by a second try.
        QCOMPARE(server.requests().size(), 1);
        const LoopbackRequest& request = server.requests().first();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.target, QByteArray("/v1/api/support"));
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(request.header("User-Agent"), userAgent());
        // Compact, in field order, absent fields left out.
        QCOMPARE(request.body,
            QStringLiteral(R"({"product":"scrivlet","kind":"question","email":"ada@example.org",)"
                           R"("message":"How do I „fix“ this? <b>bold</b>"})")
                .toUtf8());
    }

    void carriesOptionalFieldsOnlyWhenGiven()
    {
        SupportRequest request = plainRequest();
        request.kind = SupportRequest::Kind::idea;
        request.subject = QStringLiteral("Dark mode");
        // The values are given by position: app version, build, system version, model, locale. A
        // change in the struct's order would mix them up without a compile error, as all are
        // strings.
        request.diagnostics = SupportRequest::Diagnostics {QStringLiteral("2.3.1"), QStringLiteral("57"),
            QStringLiteral("Fedora Linux 40"), QStringLiteral("LENOVO 20XW"), QStringLiteral("de_DE")};
        const QJsonObject object = QJsonDocument::fromJson(request.toJson()).object();
        // "name" is missing from the list because it has not been set yet, while subject and
        // diagnostics now appear.
        QCOMPARE(keysOf(object), (QStringList {"diagnostics", "email", "kind", "message", "product", "subject"}));
        QCOMPARE(object.value("kind").toString(), QStringLiteral("idea"));
        const QJsonObject diagnostics = object.value("diagnostics").toObject();
        QCOMPARE(keysOf(diagnostics), (QStringList {"appVersion", "build", "locale", "model", "osVersion"}));
        QCOMPARE(diagnostics.value("osVersion").toString(), QStringLiteral("Fedora Linux 40"));

        // Setting the name makes its key appear. With every optional field filled, the text has no
        // null in it either.
        request.name = QStringLiteral("Ada");
        QVERIFY(QJsonDocument::fromJson(request.toJson()).object().contains("name"));
        QVERIFY(!request.toJson().contains("null"));
    }

    void readsTheServicesAnswer_data()
    {
        QTest::addColumn<LoopbackResponse>("response");
        // At most one of ticket and rejection is set in a row. When both are empty, the expected
        // outcome is unreachable.
        QTest::addColumn<std::optional<QString>>("ticket");
        QTest::addColumn<std::optional<QString>>("rejection");

        const std::optional<QString> none;
        const auto some = [](const char* text) { return std::optional(QString::fromUtf8(text)); };
        QTest::newRow("201 with a ticket")
            << LoopbackResponse::json(201, R"({"ticketId":"A1","other":3})") << some("A1") << none;
        // An empty ticket is no ticket: despite the 200 the outcome is the general error.
        QTest::newRow("200 with an empty ticket") << LoopbackResponse::json(200, R"({"ticketId":""})") << none << none;
        QTest::newRow("200 with only a message")
            << LoopbackResponse::json(200, R"({"message":"thanks"})") << none << none;
        QTest::newRow("400 with a message")
            << LoopbackResponse::json(400, R"({"message":"Add a message."})") << none << some("Add a message.");
        // The service's words are kept as they came, markup included; whoever displays them has to
        // treat them as plain text.
        QTest::newRow("429 with a message")
            << LoopbackResponse::json(429, R"({"message":"<i>Slow</i> down"})") << none << some("<i>Slow</i> down");
        QTest::newRow("400 with an empty message") << LoopbackResponse::json(400, R"({"message":""})") << none << none;
        QTest::newRow("429 without a message") << LoopbackResponse::json(429, R"({"error":"x"})") << none << none;
        // A 400 whose body cannot be read as an object has no message to show, so it becomes the
        // general error.
        QTest::newRow("400 not JSON") << LoopbackResponse::text(400, "Bad Request") << none << none;
        QTest::newRow("ticket of the wrong type") << LoopbackResponse::json(201, R"({"ticketId":7})") << none << none;
        // The reply is accepted or refused as a whole: a valid ticket does not help when message
        // has the wrong type. An unknown member such as "other" in the first row does no harm.
        QTest::newRow("message of the wrong type spoils the ticket")
            << LoopbackResponse::json(201, R"({"ticketId":"A1","message":false})") << none << none;
        QTest::newRow("an array") << LoopbackResponse::json(201, R"(["A1"])") << none << none;
        // The status decides before the body does, so a well-formed ticket under a 404 is ignored.
        QTest::newRow("404 with a ticket")
            << LoopbackResponse::json(404, R"({"ticketId":"A1","message":"no"})") << none << none;
        // Unlike 400 and 429, this status and the 401 below do not get their message through to
        // the user.
        QTest::newRow("500 with a message") << LoopbackResponse::json(500, R"({"message":"oops"})") << none << none;
        QTest::newRow("401 with a message") << LoopbackResponse::json(401, R"({"message":"who?"})") << none << none;
        // The padding alone is as long as the limit, so the JSON around it takes the reply over.
        // The ticket in front is valid, which leaves the size as the reason for refusal.
        LoopbackResponse huge
            = LoopbackResponse::json(201, R"({"ticketId":"A1","pad":")" + QByteArray(serviceReplyLimit, 'x') + R"("})");
        QTest::newRow("a reply over the limit") << huge << none << none;
        LoopbackResponse cut = LoopbackResponse::json(201, R"({"ticketId":"A1"})");
        // The JSON itself is complete. With chunked framing a reply ends with a closing chunk, so
        // a connection dropped before it can be told from a finished reply.
        cut.ending = LoopbackResponse::Ending::Drop;
        cut.framing = LoopbackResponse::Framing::Chunked;
        QTest::newRow("a cut connection") << cut << none << none;
    }

    void readsTheServicesAnswer()
    {
        QFETCH(LoopbackResponse, response);
        QFETCH(std::optional<QString>, ticket);
        QFETCH(std::optional<QString>, rejection);

        LoopbackHttpServer server;
        server.respondWith(response);
        std::optional<Outcome> outcome;
        sendInto(outcome, SupportClient(QUrl(server.baseUrl())), plainRequest());
        // Longer than the macro's usual five seconds, to leave room for the large and the broken
        // replies.
        QTRY_VERIFY_WITH_TIMEOUT(outcome.has_value(), 10000);
        // Tested in this order: a ticket, then a rejection, and with neither the row stands for
        // unreachable.
        if (ticket) {
            QCOMPARE(*outcome, Outcome(*ticket));
        } else if (rejection) {
            QCOMPARE(*outcome, Outcome(SupportError::rejected(*rejection)));
            // The rejection's text is shown to the user without any words added around it.
            QCOMPARE(outcome->error().message(), *rejection);
        } else {
            QCOMPARE(*outcome, Outcome(SupportError::unreachable()));
            // Statuses, broken bodies and lost connections share this one text, so the user is not
            // told which of them happened.
            QCOMPARE(outcome->error().message(),
                QStringLiteral("Your message couldn’t be sent. Check your internet connection and try again."));
        }
    }

    void aServerThatNeverAnswersTimesOut()
    {
        LoopbackHttpServer server;
        server.respondWith(LoopbackResponse::silence());
        std::optional<Outcome> outcome;
        // The client's limit of 300 ms is far below the test's 10 s, so it is the client that has
        // to end the wait.
        sendInto(outcome, SupportClient(QUrl(server.baseUrl()), 300ms), plainRequest());
        QTRY_VERIFY_WITH_TIMEOUT(outcome.has_value(), 10000);
        QCOMPARE(*outcome, Outcome(SupportError::unreachable()));
    }

    void aServerThatTricklesItsReplyStillEndsInTime()
    {
        LoopbackHttpServer server;
        // Forty pieces of 100 ms each add up to 4 s, against a limit of 500 ms. Data keeps coming
        // all the while, so a limit that starts afresh with each byte would not end this; the
        // limit has to cover the whole exchange.
        LoopbackResponse slow = LoopbackResponse::json(201, {});
        for (int i = 0; i < 40; ++i)
            slow.body.append(LoopbackPiece {QByteArray(" "), 100ms});
        // Spaces before a JSON object are allowed, so a client that waited to the end would read a
        // valid ticket here and fail the test.
        slow.body.append(LoopbackPiece {R"({"ticketId":"late"})"});
        slow.framing = LoopbackResponse::Framing::Chunked;
        server.respondWith(slow);
        std::optional<Outcome> outcome;
        sendInto(outcome, SupportClient(QUrl(server.baseUrl()), 500ms), plainRequest());
        QTRY_VERIFY_WITH_TIMEOUT(outcome.has_value(), 10000);
        QCOMPARE(*outcome, Outcome(SupportError::unreachable()));
    }

    void noServerIsUnreachable()
    {
        std::optional<Outcome> outcome;
        // Nothing listens on this port, so the connection is refused rather than left waiting.
        sendInto(outcome,
            SupportClient(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(LoopbackHttpServer::unusedPort()))),
            plainRequest());
        QTRY_VERIFY_WITH_TIMEOUT(outcome.has_value(), 10000);
        QCOMPARE(*outcome, Outcome(SupportError::unreachable()));
    }

    void checksEmailAddresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("valid");

        QTest::newRow("plain") << "ada@example.org" << true;
        // Space around the address is ignored, so a pasted address with a line break still passes.
        QTest::newRow("space and line breaks around") << " \n ada@example.org\t\r\n" << true;
        // No-break spaces at the ends are dropped like ordinary ones, but inside the address they
        // make it invalid, as a row below shows.
        QTest::newRow("no-break spaces around") << QStringLiteral("\u00a0ada@example.org\u00a0") << true;
        QTest::newRow("subdomains") << "a.b@mail.example.co.uk" << true;
        // The domain needs a dot with something after it: neither "example" nor "example." is
        // enough.
        QTest::newRow("no dot after the at sign") << "ada@example" << false;
        QTest::newRow("space inside") << "ada lovelace@example.org" << false;
        QTest::newRow("no-break space inside") << QStringLiteral("ada\u00a0x@example.org") << false;
        QTest::newRow("nothing before the at sign") << "@example.org" << false;
        QTest::newRow("two at signs") << "ada@@example.org" << false;
        QTest::newRow("at sign in the domain") << "ada@ex@ample.org" << false;
        QTest::newRow("dot at the end") << "ada@example." << false;
        QTest::newRow("empty") << "" << false;
        // The pattern must cover the whole text; a check that worked line by line could accept a
        // part of this.
        QTest::newRow("line break inside") << "ada@exam\nple.org" << false;
    }

    void checksEmailAddresses()
    {
        QFETCH(QString, address);
        QFETCH(bool, valid);
        QCOMPARE(isValidEmail(address), valid);
    }

    void kindsReadBackFromTheirValues()
    {
        // Each kind goes to its wire value and back, so two kinds sharing one value would be
        // noticed.
        for (auto kind : {SupportRequest::Kind::problem, SupportRequest::Kind::question, SupportRequest::Kind::idea})
            QCOMPARE(kindFromValue(kindValue(kind)), std::optional(kind));
        // Values are matched with their case, so the capitalised form is unknown.
        QCOMPARE(kindFromValue(QStringLiteral("Problem")), std::nullopt);
    }

    void diagnosticsComeFromTheSystemsFiles_data()
    {
        QTest::addColumn<QByteArray>("osRelease");
        QTest::addColumn<QByteArray>("vendor");
        QTest::addColumn<QByteArray>("product");
        QTest::addColumn<QString>("osVersion");
        QTest::addColumn<QString>("model");

        // The version is put together from NAME and VERSION_ID, giving the name and 12.
        // PRETTY_NAME is passed over, although it comes first and also holds the code name.
        QTest::newRow("debian") << QByteArray("PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian "
                                              "GNU/Linux\"\nVERSION_ID=\"12\"\nID=debian\n")
                                << QByteArray("LENOVO\n") << QByteArray("20XW00ABCD\n")
                                << QStringLiteral("Debian GNU/Linux 12") << QStringLiteral("LENOVO 20XW00ABCD");
        // Without VERSION_ID the name stands alone, and BUILD_ID does not take its place. The
        // comment and the line without an equals sign are skipped. With no vendor the model is the
        // product alone, with no space in front.
        QTest::newRow("rolling, single quotes, escapes")
            << QByteArray("# comment\nNAME='Arch Linux'\nBUILD_ID=rolling\nbroken line\n") << QByteArray()
            << QByteArray("Laptop \"13\"\n") << QStringLiteral("Arch Linux") << QStringLiteral("Laptop \"13\"");
        // Inside double quotes a backslash and quote become a plain quote, and an unquoted value
        // such as 1.2 is read too. Here the product is missing, so the vendor stands alone.
        QTest::newRow("escaped quote") << QByteArray("NAME=\"My \\\"OS\\\"\"\nVERSION_ID=1.2\n") << QByteArray("Acme")
                                       << QByteArray() << QStringLiteral("My \"OS\" 1.2") << QStringLiteral("Acme");
        // With neither a name nor a vendor or product, the kernel's version and the word
        // "computer" fill in, so both fields still hold text.
        QTest::newRow("nothing useful") << QByteArray("ID=x\n") << QByteArray() << QByteArray()
                                        << QStringLiteral("6.1.0-test") << QStringLiteral("computer");
    }

    void diagnosticsComeFromTheSystemsFiles()
    {
        QFETCH(QByteArray, osRelease);
        QFETCH(QByteArray, vendor);
        QFETCH(QByteArray, product);
        QFETCH(QString, osVersion);
        QFETCH(QString, model);

        QTemporaryDir folder;
        writeFile(folder.filePath("os-release"), osRelease);
        // An empty column means that the file does not exist at all, rather than that it is empty.
        if (!vendor.isEmpty())
            writeFile(folder.filePath("sys_vendor"), vendor);
        if (!product.isEmpty())
            writeFile(folder.filePath("product_name"), product);
        // Only the maker and the model are read, never what tells this computer apart.
        writeFile(folder.filePath("product_serial"), "SERIAL-123");
        // The serial number and this id lie next to the files that are read, so a reader that took
        // in the whole folder would be caught below.
        writeFile(folder.filePath("product_uuid"), "0000-UUID");

        // The first path does not exist, so the second has to be tried. The folder stands in for
        // the system's own, and the last argument is the kernel version used as a fallback.
        const LinuxSystemIdentity identity(
            {folder.filePath("missing"), folder.filePath("os-release")}, folder.path(), QStringLiteral("6.1.0-test"));
        QCOMPARE(identity.osVersion(), osVersion);
        QCOMPARE(identity.hardwareModel(), model);

        // Only system version and model come from the identity; app version and locale are taken
        // from the program and Qt.
        const SupportRequest::Diagnostics diagnostics = SupportRequest::Diagnostics::current(identity);
        QCOMPARE(diagnostics.appVersion, appVersion());
        QCOMPARE(diagnostics.osVersion, osVersion);
        QCOMPARE(diagnostics.model, model);
        QCOMPARE(diagnostics.locale, QLocale::system().name());
        QVERIFY(!diagnostics.summary().contains(QStringLiteral("SERIAL")));
    }

    void withoutAnyReleaseFileTheKernelIsNamed()
    {
        // Neither file nor folder exists here, unlike the "nothing useful" row, where a release
        // file is present but has no name. Both must end with the same fallbacks.
        const LinuxSystemIdentity identity(
            {QStringLiteral("/nonexistent/os-release")}, QStringLiteral("/nonexistent"), QStringLiteral("6.1.0-test"));
        QCOMPARE(identity.osVersion(), QStringLiteral("6.1.0-test"));
        QCOMPARE(identity.hardwareModel(), QStringLiteral("computer"));
    }

    void summaryIsOneLine()
    {
        const SupportRequest::Diagnostics diagnostics {QStringLiteral("2.3.1"), QStringLiteral("57"),
            QStringLiteral("Debian GNU/Linux 12"), QStringLiteral("computer"), QStringLiteral("en_GB")};
        // The build goes in brackets after the version, and "Linux" is put before the system's
        // name even when that name contains it already.
        QCOMPARE(diagnostics.summary(),
            QStringLiteral("Scrivlet 2.3.1 (57) · Linux Debian GNU/Linux 12 · computer · en_GB"));
        FakeSystemIdentity fake;
        // The build is the same one that ServiceEndpoints holds, even when the system identity is
        // a fake.
        QCOMPARE(SupportRequest::Diagnostics::current(fake).build, ServiceEndpoints::current().build);
    }
};

QTEST_GUILESS_MAIN(TestSupportClient)
#include "test_support_client.moc"
