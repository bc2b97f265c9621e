#include "shell/SingleInstance.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtConcurrent>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace scrivlet;
using namespace std::chrono_literals;

Q_DECLARE_METATYPE(std::optional<InstanceRequest>)

namespace {

// What a second start would do, from another thread, so this thread's event loop can answer.
QFuture<Expected<qint64, SingleInstanceError>> sendFromAnotherThread(QString path, InstanceRequest request)
{
    return QtConcurrent::run([path, request] { return SingleInstance::send(path, request, 3s); });
}

// Keeps this thread's event loop running (the copy that answers lives here) until the other
// thread is done.
template <typename T> T waitFor(const QFuture<T>& future)
{
    QDeadlineTimer deadline(10000);
    while (!future.isFinished() && !deadline.hasExpired())
        QTest::qWait(5);
    return future.result();
}

// A socket file that nobody listens on, as a crashed copy leaves behind.
void leaveStaleSocket(const QString& path)
{
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const QByteArray encoded = path.toLocal8Bit();
    std::memcpy(address.sun_path, encoded.constData(), size_t(encoded.size()));
    QCOMPARE(::bind(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(descriptor);
    QVERIFY(QFileInfo::exists(path));
}

} // namespace

class SingleInstanceTest : public QObject
{
    Q_OBJECT

private slots:
    void requestsReadBackFromTheirLines_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<std::optional<InstanceRequest>>("expected");

        InstanceRequest links = InstanceRequest::forStart(
            {QStringLiteral("scrivlet://history"), QStringLiteral("scrivlet://settings/models")},
            QStringLiteral("id-1"));
        QTest::newRow("links") << links.toJsonLine() << std::optional(links);
        InstanceRequest reopen = InstanceRequest::forStart({}, QString());
        QTest::newRow("reopen") << reopen.toJsonLine() << std::optional(reopen);
        QTest::newRow("quit") << QByteArray("{\"quit\":true}\n") << std::optional(InstanceRequest::quitRequest());
        QTest::newRow("no request") << QByteArray("{\"startupId\":\"x\"}") << std::optional<InstanceRequest>();
        QTest::newRow("two requests") << QByteArray("{\"quit\":true,\"reopen\":true}")
                                      << std::optional<InstanceRequest>();
        QTest::newRow("quit false") << QByteArray("{\"quit\":false}") << std::optional<InstanceRequest>();
        QTest::newRow("a number for a link") << QByteArray("{\"urls\":[1]}") << std::optional<InstanceRequest>();
        QTest::newRow("unknown member") << QByteArray("{\"urls\":[],\"run\":\"rm\"}")
                                        << std::optional<InstanceRequest>();
        QTest::newRow("not JSON") << QByteArray("scrivlet://history") << std::optional<InstanceRequest>();
        QTest::newRow("an array") << QByteArray("[\"quit\"]") << std::optional<InstanceRequest>();
    }
    void requestsReadBackFromTheirLines()
    {
        QFETCH(QByteArray, line);
        QFETCH(std::optional<InstanceRequest>, expected);
        QCOMPARE(InstanceRequest::fromJsonLine(line), expected);
    }

    void acknowledgementsCarryTheProcessId()
    {
        QCOMPARE(pidFromAcknowledgement(instanceAcknowledgement(4242)), 4242);
        QCOMPARE(pidFromAcknowledgement("{\"ok\":false,\"pid\":3}"), std::nullopt);
        QCOMPARE(pidFromAcknowledgement("{\"ok\":true,\"pid\":-3}"), std::nullopt);
        QCOMPARE(pidFromAcknowledgement("{\"ok\":true,\"pid\":2.5}"), std::nullopt);
    }

    void aLaterStartHandsItsLinksToTheRunningCopy()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("instance"));
        SingleInstance first(path);
        QCOMPARE(first.start(InstanceRequest::forStart({}, {})), SingleInstance::Role::Primary);
        QSignalSpy received(&first, &SingleInstance::requestReceived);

        const InstanceRequest request
            = InstanceRequest::forStart({QStringLiteral("scrivlet://history")}, QStringLiteral("startup-7"));
        const auto pid = waitFor(sendFromAnotherThread(path, request));
        QCOMPARE(pid, QCoreApplication::applicationPid());
        QTRY_COMPARE(received.count(), 1);
        QCOMPARE(received.first().first().value<InstanceRequest>(), request);
    }

    void aQuitRequestAnswersWithTheRunningCopysProcess()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("instance"));
        SingleInstance first(path);
        QVERIFY(first.start(InstanceRequest::forStart({}, {})));
        QSignalSpy received(&first, &SingleInstance::requestReceived);

        const auto pid = waitFor(QtConcurrent::run([path] { return SingleInstance::askRunningCopyToQuit(path); }));
        QCOMPARE(pid, std::optional<qint64>(QCoreApplication::applicationPid()));
        QTRY_COMPARE(received.count(), 1);
        QVERIFY(received.first().first().value<InstanceRequest>().quit);
    }

    void nobodyRunningMeansNoAnswer()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("instance"));
        QCOMPARE(SingleInstance::askRunningCopyToQuit(path, 500ms), std::nullopt);
        const auto sent = SingleInstance::send(path, InstanceRequest::quitRequest(), 500ms);
        QVERIFY(!sent);
        QCOMPARE(sent.error().kind, SingleInstanceError::Kind::NotRunning);
    }

    void aSocketLeftByACrashDoesNotBlockTheNextStart()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("instance"));
        leaveStaleSocket(path);
        SingleInstance next(path);
        QCOMPARE(next.start(InstanceRequest::forStart({}, {})), SingleInstance::Role::Primary);
        QVERIFY(next.isListening());
    }

    void theSocketIsTheUsersOnly()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("instance"));
        SingleInstance first(path);
        QVERIFY(first.start(InstanceRequest::forStart({}, {})));
        QCOMPARE(QFileInfo(path).permissions()
                & (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup | QFile::WriteGroup),
            QFile::Permissions());
    }

    void aPeerThatSendsNoLineIsDroppedUnheard_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("endless line") << QByteArray(70 * 1024, 'a');
        QTest::newRow("not a request") << QByteArray("{\"open\":\"/etc/passwd\"}\n");
    }
    void aPeerThatSendsNoLineIsDroppedUnheard()
    {
        QFETCH(QByteArray, bytes);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("instance"));
        SingleInstance first(path);
        QVERIFY(first.start(InstanceRequest::forStart({}, {})));
        QSignalSpy received(&first, &SingleInstance::requestReceived);

        const auto closed = QtConcurrent::run([path, bytes] {
            QLocalSocket socket;
            socket.connectToServer(path);
            if (!socket.waitForConnected(3000))
                return false;
            socket.write(bytes);
            socket.waitForBytesWritten(3000);
            while (socket.state() == QLocalSocket::ConnectedState && socket.bytesAvailable() == 0)
                if (!socket.waitForReadyRead(3000))
                    break;
            return socket.bytesAvailable() == 0;
        });
        QVERIFY(waitFor(closed));
        QCOMPARE(received.count(), 0);
        // The copy still answers the next start.
        QVERIFY(waitFor(sendFromAnotherThread(path, InstanceRequest::forStart({}, {}))));
    }
};

QTEST_GUILESS_MAIN(SingleInstanceTest)
#include "test_single_instance.moc"
