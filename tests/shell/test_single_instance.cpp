/*
 * Exercises the handover between a running copy and a later start over a local socket. The first
 * copy listens on a path; a sender writes one JSON line to it, gets back a line with the
 * listener's process id, and the request comes out of the listener as a requestReceived signal.
 * Listener and test share one thread, so its event loop has to turn while a sender waits; senders
 * therefore run on a worker thread and waitFor() keeps the loop going. Each socket lives in a
 * folder made for its test, so tests do not meet each other's listeners.
 */
#include "shell/SingleInstance.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtConcurrent>

#include <csignal>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace scrivlet;
using namespace std::chrono_literals;

// Needed for the "expected" column, whose values Qt Test stores as QVariant.
Q_DECLARE_METATYPE(std::optional<InstanceRequest>)

namespace {

// What a second start would do, from another thread, so this thread's event loop can answer.
QFuture<Expected<qint64, SingleInstanceError>> sendFromAnotherThread(QString path, InstanceRequest request)
{
    // Path and request are captured by value because the worker may run after this function has
    // returned.
    return QtConcurrent::run([path, request] { return SingleInstance::send(path, request, 3s); });
}

// Keeps this thread's event loop running (the copy that answers lives here) until the other
// thread is done.
template <typename T> T waitFor(const QFuture<T>& future)
{
    // Bounds the time spent polling at ten seconds, well above the 3 s that a sender is given.
    QDeadlineTimer deadline(10000);
    // Calling result() at once would block this thread, the listener could not answer, and the
    // sender would run into its own timeout.
    while (!future.isFinished() && !deadline.hasExpired())
        QTest::qWait(5);
    return future.result();
}

// A socket file that nobody listens on, as a crashed copy leaves behind.
void leaveStaleSocket(const QString& path)
{
    // Plain system calls are used because a listener class would tidy up its socket file on
    // closing, and the file is what this helper is after.
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM, 0);
    // Zeroed, so the path copied in below is followed by a terminating zero. The path has to be
    // shorter than sun_path.
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const QByteArray encoded = path.toLocal8Bit();
    std::memcpy(address.sun_path, encoded.constData(), size_t(encoded.size()));
    // bind() creates the file. Closing the descriptor does not remove it, and as listen() was
    // never called, a connection to it is refused.
    QCOMPARE(::bind(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(descriptor);
    QVERIFY(QFileInfo::exists(path));
}

// Sets an environment variable for the life of the object, then puts the old value back.
class ScopedEnvironment
{
public:
    // The old state is read in the initialiser list, before the body changes the variable.
    ScopedEnvironment(const char* name, const QByteArray& value)
        : m_name(name)
        , m_had(qEnvironmentVariableIsSet(name))
        , m_old(qgetenv(name))
    {
        // A null array removes the variable, while an empty but non-null one sets it to an empty
        // value.
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~ScopedEnvironment()
    {
        // m_had tells a variable that was unset from one that was set but empty; m_old is empty in
        // both cases.
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    // The pointer is kept, not the text, so the name must outlive the object. String literals do.
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

} // namespace

class SingleInstanceTest : public QObject
{
    Q_OBJECT

private slots:
    void requestsReadBackFromTheirLines_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<std::optional<InstanceRequest>>("expected");

        // The first two rows go out through toJsonLine() and back, so they check that both
        // directions agree; the later rows pin the text format itself.
        InstanceRequest links = InstanceRequest::forStart(
            {QStringLiteral("scrivlet://history"), QStringLiteral("scrivlet://settings/models")},
            QStringLiteral("id-1"));
        QTest::newRow("links") << links.toJsonLine() << std::optional(links);
        InstanceRequest reopen = InstanceRequest::forStart({}, QString());
        QTest::newRow("reopen") << reopen.toJsonLine() << std::optional(reopen);
        QTest::newRow("quit") << QByteArray("{\"quit\":true}\n") << std::optional(InstanceRequest::quitRequest());
        // A startup id alone asks for nothing, so it is refused. This line and several below also
        // lack the final line break, which the reader is handed without trouble only if the
        // request itself is what decides.
        QTest::newRow("no request") << QByteArray("{\"startupId\":\"x\"}") << std::optional<InstanceRequest>();
        // A line has to carry exactly one kind of request; quit and reopen together are ambiguous
        // and give nothing.
        QTest::newRow("two requests") << QByteArray("{\"quit\":true,\"reopen\":true}")
                                      << std::optional<InstanceRequest>();
        // The member's presence is not enough, its value must be true.
        QTest::newRow("quit false") << QByteArray("{\"quit\":false}") << std::optional<InstanceRequest>();
        QTest::newRow("a number for a link") << QByteArray("{\"urls\":[1]}") << std::optional<InstanceRequest>();
        // One unknown member spoils the whole line, even beside a valid urls list.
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
        // Writer and reader are checked against each other first; the lines below feed the reader
        // answers that the writer would not give: a refusal, a negative id and a fraction.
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
        // An empty request is enough here, since there is no running copy to hand it to and this
        // one becomes the primary.
        QCOMPARE(first.start(InstanceRequest::forStart({}, {})), SingleInstance::Role::Primary);
        QSignalSpy received(&first, &SingleInstance::requestReceived);

        const InstanceRequest request
            = InstanceRequest::forStart({QStringLiteral("scrivlet://history")}, QStringLiteral("startup-7"));
        const auto pid = waitFor(sendFromAnotherThread(path, request));
        // The listener runs in this very process, so the id in its answer is our own.
        QCOMPARE(pid, QCoreApplication::applicationPid());
        // The answer and the signal are separate events, so the signal may still be on its way
        // when the sender is done.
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

        // Run on a worker because the call blocks until the answer, which has to come from this
        // thread.
        const auto pid = waitFor(QtConcurrent::run([path] { return SingleInstance::askRunningCopyToQuit(path); }));
        QCOMPARE(pid, std::optional<qint64>(QCoreApplication::applicationPid()));
        QTRY_COMPARE(received.count(), 1);
        QVERIFY(received.first().first().value<InstanceRequest>().quit);
    }

    void nobodyRunningMeansNoAnswer()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("instance"));
        // No worker is needed in this test: nobody listens, so nothing in this thread has to
        // answer.
        QCOMPARE(SingleInstance::askRunningCopyToQuit(path, 500ms), std::nullopt);
        const auto sent = SingleInstance::send(path, InstanceRequest::quitRequest(), 500ms);
        QVERIFY(!sent);
        // The kind matters to callers: NotRunning is told apart from a listener that exists but
        // cannot be used.
        QCOMPARE(sent.error().kind, SingleInstanceError::Kind::NotRunning);
    }

    void aSocketLeftByACrashDoesNotBlockTheNextStart()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("instance"));
        // Must come before start(), so that the path is already taken by a file when the new copy
        // tries to listen.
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
        // Masks out the owner's bits and expects nothing to remain, so one read or write bit for
        // group or others fails the test.
        QCOMPARE(QFileInfo(path).permissions()
                & (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup | QFile::WriteGroup),
            QFile::Permissions());
    }

    void aPeerThatSendsNoLineIsDroppedUnheard_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // 71,680 bytes without a line break, past the 64 KB limit for a request, so the listener
        // has to give up before any line is complete.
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

        // Plays the peer on a worker thread and reports whether it ended without receiving a byte;
        // false also stands for a connection that was never made.
        const auto closed = QtConcurrent::run([path, bytes] {
            QLocalSocket socket;
            socket.connectToServer(path);
            if (!socket.waitForConnected(3000))
                return false;
            socket.write(bytes);
            socket.waitForBytesWritten(3000);
            // Ends on a disconnect, on the first byte of an answer, or after 3 s in which nothing
            // arrived.
            while (socket.state() == QLocalSocket::ConnectedState && socket.bytesAvailable() == 0)
                if (!socket.waitForReadyRead(3000))
                    break;
            return socket.bytesAvailable() == 0;
        });
        QVERIFY(waitFor(closed));
        // Neither oversized nor unknown input may reach the rest of the program as a signal.
        QCOMPARE(received.count(), 0);
        // The copy still answers the next start.
        QVERIFY(waitFor(sendFromAnotherThread(path, InstanceRequest::forStart({}, {}))));
    }

    // Links past what a running copy reads are refused at once with a clear message, not left
    // waiting for an answer that never comes.
    void tooManyLinksAreRefusedWithAClearMessage()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("instance"));
        SingleInstance first(path);
        QVERIFY(first.start(InstanceRequest::forStart({}, {})));
        QSignalSpy received(&first, &SingleInstance::requestReceived);
        QStringList links;
        // Each link has 20 + 100 = 120 characters, so 700 of them make 84,000 bytes before any
        // JSON around them, more than 65,536.
        for (int index = 0; index < 700; ++index)
            links.append(QStringLiteral("scrivlet://settings/") + QString(100, u'a'));
        const auto sent = waitFor(sendFromAnotherThread(path, InstanceRequest::forStart(links, {})));
        QVERIFY(!sent);
        // The sender finds this out itself; the listener's count of 0 below shows that no request
        // got through.
        QCOMPARE(sent.error().kind, SingleInstanceError::Kind::RequestTooLong);
        QVERIFY(sent.error().message.contains(QStringLiteral("64 KB")));
        QCOMPARE(received.count(), 0);
    }

    // Without a usable runtime folder of the session, the socket goes into a folder of our own
    // (never straight into the shared temporary folder), and a folder of that name that is not
    // ours alone is refused.
    void withoutARuntimeFolderTheSocketIsInAFolderOfOurOwn()
    {
        QTemporaryDir temporary;
        // The folder is created before the variable points to it. On leaving, the variables are
        // restored in reverse order and the folder is removed last.
        const ScopedEnvironment tmp("TMPDIR", QFile::encodeName(temporary.path()));
        // The null array unsets the variable, so the socket path has to be found without it.
        const ScopedEnvironment runtime("XDG_RUNTIME_DIR", QByteArray());
        // Qt's own fallback made unusable, as another user could have made it.
        QFile blocker(temporary.filePath(QStringLiteral("runtime-") + qEnvironmentVariable("USER", "root")));
        // Opening for writing creates the file. A plain file under this name keeps a folder from
        // being made there.
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();

        const QString path = SingleInstance::defaultSocketPath();
        QVERIFY2(QDir::isAbsolutePath(path), qPrintable(path));
        const QFileInfo folder(QFileInfo(path).absolutePath());
        QVERIFY(folder.absoluteFilePath() != QFileInfo(temporary.path()).absoluteFilePath());
        QVERIFY(folder.isDir() && !folder.isSymLink());
        QCOMPARE(folder.ownerId(), uint(::geteuid()));
        // Execute bits count here too: on a folder they allow reaching the files inside.
        QCOMPARE(folder.permissions()
                & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther
                    | QFile::ExeOther),
            QFile::Permissions());
        {
            // This scope ends the first copy before the folder is opened up. Otherwise the second
            // start could find a running copy instead of failing on the permissions.
            SingleInstance first(path);
            QCOMPARE(first.start(InstanceRequest::forStart({}, {})), SingleInstance::Role::Primary);
        }

        // Others may now list and enter the folder but not write to it, and that alone must be
        // enough for a refusal.
        QVERIFY(QFile::setPermissions(folder.absoluteFilePath(),
            QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));
        // The path is asked for again, since the choice of folder is part of what is tested.
        SingleInstance refused(SingleInstance::defaultSocketPath());
        const auto started = refused.start(InstanceRequest::forStart({}, {}));
        QVERIFY(!started);
        QCOMPARE(started.error().kind, SingleInstanceError::Kind::CannotListen);
        QVERIFY(!refused.isListening());
    }

    // A runtime folder too deep for a socket's address does not stop the start.
    void aRuntimeFolderTooLongForASocketStillStarts()
    {
        QTemporaryDir temporary;
        QString deep = temporary.path();
        // On Linux sun_path holds 108 bytes, so a folder of at least 120 characters leaves no room
        // for any socket name below it.
        while (deep.size() < 120)
            deep += QStringLiteral("/folder-with-a-long-name");
        QVERIFY(QDir().mkpath(deep));
        // Owner-only rights, as a runtime folder should have, leave the length as the one reason
        // to pass it over.
        QVERIFY(QFile::setPermissions(deep, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const ScopedEnvironment runtime("XDG_RUNTIME_DIR", QFile::encodeName(deep));
        const QString path = SingleInstance::defaultSocketPath();
        // Strictly smaller, which leaves a byte for the terminating zero.
        QVERIFY2(QFile::encodeName(path).size() < int(sizeof(sockaddr_un::sun_path)), qPrintable(path));
        SingleInstance first(path);
        QCOMPARE(first.start(InstanceRequest::forStart({}, {})), SingleInstance::Role::Primary);
        QVERIFY(waitFor(sendFromAnotherThread(path, InstanceRequest::forStart({}, {}))));
    }

    // A socket where another user's program listens never gets our request.
    void anotherUsersListenerIsNeverHandedARequest()
    {
        // Changing to another user id in the child needs root's rights.
        if (::geteuid() != 0)
            QSKIP("Needs another user: runs as root only.");
        const QString folder = QStringLiteral("/tmp/scrivlet-test-%1").arg(QCoreApplication::applicationPid());
        QVERIFY(QDir().mkpath(folder));
        // The child gives up root before it binds, so it needs write access here. chmod() sets the
        // mode exactly, while mkpath() is subject to the umask.
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0777) == 0);
        const QString path = folder + QStringLiteral("/instance");
        // Path and answer are encoded before the fork, so the child can get by with plain system
        // calls and the bytes it inherits.
        const QByteArray encoded = QFile::encodeName(path);
        const QByteArray answer = instanceAcknowledgement(4242);
        // The child writes one byte into this pipe once it listens, so the parent does not connect
        // too early.
        int ready[2];
        QCOMPARE(::pipe(ready), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            // Another user who listens first, answers every request and reports what it got.
            ::umask(0);
            // The group goes first: after setuid() the process would no longer have the right to
            // change it.
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(2);
            const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address {};
            address.sun_family = AF_UNIX;
            std::memcpy(address.sun_path, encoded.constData(), size_t(encoded.size()));
            if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
                || ::listen(listener, 1) != 0)
                ::_exit(3);
            (void)::write(ready[1], "r", 1);
            const int peer = ::accept(listener, nullptr, nullptr);
            char received[256];
            // A count above 0 means that request bytes arrived, which the exit code 10 passes on
            // to the parent. A sender that connects and hangs up without writing gives 0.
            const ssize_t count = ::read(peer, received, sizeof received);
            (void)::write(peer, answer.constData(), size_t(answer.size()));
            ::_exit(count > 0 ? 10 : 0);
        }
        char signal = 0;
        // Blocks until the child has reported that it is listening.
        QCOMPARE(::read(ready[0], &signal, 1), ssize_t(1));
        const auto sent
            = SingleInstance::send(path, InstanceRequest::forStart({QStringLiteral("scrivlet://history")}, {}), 2s);
        // If nobody connected, the child still sits in accept(), so it is ended by a signal before
        // waitpid() collects it.
        int status = 0;
        ::kill(child, SIGTERM);
        ::waitpid(child, &status, 0);
        ::close(ready[0]);
        ::close(ready[1]);
        // Cleaning up comes before the checks because a failed QVERIFY returns from the test at
        // once.
        QDir(folder).removeRecursively();
        QVERIFY(!sent);
        QCOMPARE(sent.error().kind, SingleInstanceError::Kind::CannotListen);
        // The child fails the test only by exiting with 10. Death by the signal makes WIFEXITED
        // false and counts as nothing received.
        QVERIFY(!(WIFEXITED(status) && WEXITSTATUS(status) == 10));
    }
};

QTEST_GUILESS_MAIN(SingleInstanceTest)
#include "test_single_instance.moc"
