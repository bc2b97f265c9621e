// Asking the running copy to quit over its instance socket: a server of the test's own on another
// thread answers as scripted.
#include "app/InstanceSocketCopies.h"
#include "shell/InstanceRequest.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

using namespace scrivlet;
using namespace std::chrono_literals;

namespace {

// Listens on `path` in a thread of its own and answers every line with `answer`.
class ScriptedInstance : public QThread
{
public:
    ScriptedInstance(QString path, QByteArray answer)
        : m_path(std::move(path))
        , m_answer(std::move(answer))
    { }

    // Filled by the thread in run() without a lock, so read it only after wait() has returned.
    QByteArray received;

protected:
    void run() override
    {
        // Created here and not in the constructor, so that the server and its socket belong to
        // this thread, which blocks on them without an event loop.
        QLocalServer server;
        server.listen(m_path);
        if (!server.waitForNewConnection(5000))
            return;
        QLocalSocket* socket = server.nextPendingConnection();
        // A line may arrive in pieces, so reading goes on until a line end, or until five seconds
        // pass with nothing new.
        while (!received.contains('\n') && socket->waitForReadyRead(5000))
            received += socket->readAll();
        socket->write(m_answer);
        socket->waitForBytesWritten(5000);
        // Leaving earlier would destroy the server and its socket; the other side hangs up first,
        // or five seconds pass.
        socket->waitForDisconnected(5000);
    }

private:
    QString m_path;
    QByteArray m_answer;
};

} // namespace

Q_DECLARE_METATYPE(std::optional<qint64>)

class TestInstanceSocketCopies : public QObject
{
    Q_OBJECT

private slots:
    void readsTheRunningCopysProcessId_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<std::optional<qint64>>("pid");

        QTest::newRow("answer") << QByteArray("{\"ok\":true,\"pid\":4321}\n") << std::optional<qint64>(4321);
        // A valid process id counts for nothing unless "ok" is the JSON value true: here 4321 is
        // given, yet no id is expected.
        QTest::newRow("not ok") << QByteArray("{\"ok\":false,\"pid\":4321}\n") << std::optional<qint64>();
        QTest::newRow("ok as text") << QByteArray("{\"ok\":\"yes\",\"pid\":4321}\n") << std::optional<qint64>();
        QTest::newRow("pid as text") << QByteArray("{\"ok\":true,\"pid\":\"4321\"}\n") << std::optional<qint64>();
        QTest::newRow("negative pid") << QByteArray("{\"ok\":true,\"pid\":-1}\n") << std::optional<qint64>();
        QTest::newRow("not JSON") << QByteArray("hello\n") << std::optional<qint64>();
        // The same object as in the first row, but without its line end it is no answer.
        QTest::newRow("no line end") << QByteArray("{\"ok\":true,\"pid\":4321}") << std::optional<qint64>();
    }

    void readsTheRunningCopysProcessId()
    {
        QFETCH(QByteArray, answer);
        QFETCH(std::optional<qint64>, pid);

        QTemporaryDir folder;
        const QString path = folder.filePath("instance");
        ScriptedInstance instance(path, answer);
        instance.start();
        // start() returns before the thread listens; asking before the socket file exists would
        // find no copy.
        QTRY_VERIFY(QFileInfo::exists(path));
        InstanceSocketCopies copies(path, 1s);
        QCOMPARE(copies.askToQuit(), pid);
        // Joins the thread, after which its received bytes can be read here.
        instance.wait();
        const std::optional<InstanceRequest> sent = InstanceRequest::fromJsonLine(instance.received.trimmed());
        QVERIFY(sent);
        // Checked for every row: the request to quit goes out whatever the answer turns out to be.
        QVERIFY(sent->quit);
    }

    void noCopyRunning()
    {
        QTemporaryDir folder;
        InstanceSocketCopies copies(folder.filePath("instance"), 1s);
        // Nothing listens in the fresh folder, so there is no process id to report.
        QCOMPARE(copies.askToQuit(), std::nullopt);
        QVERIFY(SingleInstance::defaultSocketPath().endsWith("/com.vellumark.Scrivlet.instance"));
    }
};

QTEST_GUILESS_MAIN(TestInstanceSocketCopies)
#include "test_instance_socket_copies.moc"
