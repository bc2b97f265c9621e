// A catalog model downloaded by `scrivlet` itself through its Models pane, from a mirror of the
// model hub on loopback (HF_ENDPOINT): the download starts, pauses and resumes where it stopped,
// goes silent and is given up after the stall limit, saying the mirror stopped sending, and is
// taken up again from what arrived. The mirror serves a made-up file of the catalog's size (sparse,
// so it costs no disk), then another, smaller file under the same name: the program refuses that
// on its announced size, names the mirror, and installs nothing.
#include "ProgramOnDesktop.h"
#include "platform/Desktop.h"
#include "platform/TextTargetApp.h"
#include "support/LoopbackFileServer.h"
#include "support/ProcessWindows.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace scrivlet;
using namespace scrivlet::test;
using scrivlet::testing::ProcessWindows;

namespace {

constexpr int generousTimeout = 30000;
// The program gives a silent transfer a minute.
constexpr int stallTimeout = 60000 + generousTimeout;
// The catalog's size of the model.
constexpr qint64 servedSize = 807694464;
constexpr qint64 otherFileSize = 16 * 1024 * 1024;
const QString modelID = QStringLiteral("llama-3.2-1b-instruct");
const QString modelName = QStringLiteral("Llama 3.2 1B Instruct");

// The shown element of the program's windows with that accessible name, or whose name starts so.
AccessibleElementPointer elementNamed(qint64 processId, const QString& name, bool prefix = false)
{
    RunningApplication program;
    program.processId = processId;
    const AccessibleElementPointer application = Desktop::system().accessibility.applicationElement(program);
    if (!application)
        return nullptr;
    QList<AccessibleElementPointer> queue = application->children();
    for (qsizetype index = 0; index < queue.size() && index < 3000; ++index) {
        const QString title = queue[index]->title().value_or(QString());
        // Every row has its hidden Pause, Resume and Try Again: only a shown one counts.
        const std::optional<QRect> frame
            = (prefix ? title.startsWith(name) : title == name) ? queue[index]->frame() : std::nullopt;
        if (frame && !frame->isEmpty())
            return queue[index];
        queue.append(queue[index]->children());
    }
    return nullptr;
}

// Clicks the middle of the element of that name; false when there is none on the screen.
bool click(qint64 processId, const QString& name, bool prefix = false)
{
    const AccessibleElementPointer element = elementNamed(processId, name, prefix);
    const std::optional<QRect> frame = element ? element->frame() : std::nullopt;
    if (!frame || frame->isEmpty())
        return false;
    const QPoint middle = frame->center();
    return QProcess::execute(QStringLiteral("xdotool"),
               {QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(middle.x()),
                   QString::number(middle.y()), QStringLiteral("click"), QStringLiteral("1")})
        == 0;
}

// Clicks the element once it is on the screen (once only: a click changes what is shown); false
// when it never is.
bool clickWhenShown(qint64 processId, const QString& name, bool prefix = false)
{
    return QTest::qWaitFor([&] { return click(processId, name, prefix); }, generousTimeout);
}

qint64 sizeOf(const QString& path)
{
    return QFileInfo(path).size();
}

} // namespace

class TestModelDownloadDesktop : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_served;
    std::unique_ptr<LoopbackFileServer> m_server;
    QProcess m_program;
    ProcessWindows m_windows;

    QString waitingFile() const
    {
        return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
            + QStringLiteral("/Scrivlet/Models/.") + modelID + QStringLiteral(".partial");
    }

private slots:
    void initTestCase()
    {
        QVERIFY(switchAccessibilityOn(generousTimeout));
        const QString file = m_served.filePath(QStringLiteral("model.gguf"));
        QFile sparse(file);
        QVERIFY(sparse.open(QIODevice::WriteOnly));
        QVERIFY(sparse.resize(servedSize));
        sparse.close();
        QVERIFY(!writePatternFile(m_served.filePath(QStringLiteral("other.gguf")), otherFileSize).isEmpty());
        m_server = std::make_unique<LoopbackFileServer>(file);
        // Slow enough to pause halfway: 64 KiB every 20 ms.
        m_server->setDelayPerPiece(std::chrono::milliseconds(20));

        scrivlet::testing::settleProgramSettings();
    }

    void cleanupTestCase()
    {
        if (m_program.state() != QProcess::NotRunning) {
            m_program.terminate();
            QVERIFY(m_program.waitForFinished(10000));
        }
    }

    void aModelDownloadsPausesResumesOutlastsAStallAndIsChecked()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The hub's mirror: the served file stands at every path.
        QString hub = m_server->url(QString());
        environment.insert(QStringLiteral("HF_ENDPOINT"), hub);
        m_program.setProcessEnvironment(environment);
        m_program.setProcessChannelMode(QProcess::ForwardedChannels);
        m_program.start(QStringLiteral(SCRIVLET_PROGRAM), {QStringLiteral("scrivlet://settings/models")});
        QVERIFY(m_program.waitForStarted(generousTimeout));
        const qint64 pid = m_program.processId();

        const QString download = QStringLiteral("Download ") + modelName + QStringLiteral(",");
        QVERIFY(clickWhenShown(pid, download, true));
        QTRY_VERIFY_WITH_TIMEOUT(sizeOf(waitingFile()) > 0, generousTimeout);
        QVERIFY(m_server->requestCount() >= 1);
        QVERIFY(m_server->rangeHeaders().first().isEmpty());

        QVERIFY(clickWhenShown(pid, QStringLiteral("Pause")));
        QTRY_VERIFY_WITH_TIMEOUT(elementNamed(pid, QStringLiteral("Resume")), generousTimeout);
        const qint64 pausedAt = sizeOf(waitingFile());
        QVERIFY(pausedAt > 0 && pausedAt < servedSize);

        // Resumed from where it stopped; this time the connection goes silent soon after.
        m_server->stallNextResponseAfter(256 * 1024);
        QVERIFY(click(pid, QStringLiteral("Resume")));
        QTRY_COMPARE_WITH_TIMEOUT(m_server->rangeHeaders().size(), 2, generousTimeout);
        QCOMPARE(m_server->rangeHeaders().last(), "bytes=" + QByteArray::number(pausedAt) + "-");
        const QString mirror = QStringLiteral("127.0.0.1:%1").arg(QUrl(hub).port());
        QTRY_VERIFY_WITH_TIMEOUT(
            elementNamed(pid, QStringLiteral("The download from %1 stopped receiving data.").arg(mirror), true),
            stallTimeout);
        const qint64 stalledAt = sizeOf(waitingFile());
        QCOMPARE(stalledAt, pausedAt + 256 * 1024);

        // Taken up again from what arrived, but the mirror now holds another file: refused on the
        // size it announces, with the mirror named, and the waiting file removed.
        m_server->serveFile(m_served.filePath(QStringLiteral("other.gguf")));
        QVERIFY(click(pid, QStringLiteral("Try Again")));
        QTRY_COMPARE_WITH_TIMEOUT(m_server->rangeHeaders().size(), 3, generousTimeout);
        QCOMPARE(m_server->rangeHeaders().last(), "bytes=" + QByteArray::number(stalledAt) + "-");
        QTRY_VERIFY_WITH_TIMEOUT(
            elementNamed(pid, QStringLiteral("The download from %1 has the wrong size (").arg(mirror), true),
            generousTimeout);
        QVERIFY(!QFile::exists(waitingFile()));
        QCOMPARE(m_program.state(), QProcess::Running);
    }
};

QTEST_MAIN(TestModelDownloadDesktop)
#include "test_model_download_desktop.moc"
