// A real terminal on a real desktop: xterm running a program that logs every byte it reads, with
// a line of its output selected. The text bridge reads the selection the terminal offers and
// sends the terminal nothing, neither for the capture nor for a write-back (Ctrl+C there would
// interrupt the program, a paste could run as commands).
#include "fix/TextBridgeScene.h"
#include "platform/Desktop.h"
#include "platform/TextTargetApp.h"
#include "support/DesktopDriving.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace scrivlet;
using namespace scrivlet::testing;
using namespace scrivlet::test;

namespace {

const QString title = QStringLiteral("scrivlet-terminal-test");
const QString line = QStringLiteral("Fix teh text here");

QStringList loggedBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

class TestTerminalDesktop : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_folder;
    QProcess m_terminal;
    QString m_window;

    QString logPath() const { return m_folder.filePath(QStringLiteral("bytes.log")); }

private slots:
    void initTestCase()
    {
        QVERIFY(switchAccessibilityOn(generousTimeout));
        const QString script = m_folder.filePath(QStringLiteral("logger.py"));
        QFile file(script);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(terminalByteLogger);
        file.close();
        m_terminal.start(QStringLiteral("xterm"),
            {QStringLiteral("-T"), title, QStringLiteral("-geometry"), QStringLiteral("80x10+0+0"),
                QStringLiteral("-e"), QStringLiteral("/usr/bin/python3"), script, logPath(), line});
        QVERIFY(m_terminal.waitForStarted(generousTimeout));
        QVERIFY(
            QTest::qWaitFor([this] { return QFile::exists(logPath() + QStringLiteral(".ready")); }, generousTimeout));
        const QStringList windows = searchWindows({QStringLiteral("--name"), title});
        QVERIFY2(!windows.isEmpty(), "xterm's window did not come up");
        m_window = windows.first();
    }

    void cleanupTestCase()
    {
        m_terminal.kill();
        m_terminal.waitForFinished(generousTimeout);
    }

    void selectionIsReadAndNothingReachesTheTerminal()
    {
        xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), m_window});
        // A triple click selects the first line, which xterm then offers as the primary selection.
        xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), m_window, QStringLiteral("20"),
            QStringLiteral("8"), QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("3"),
            QStringLiteral("--delay"), QStringLiteral("80"), QStringLiteral("1")});
        Desktop& desktop = Desktop::system();
        // What the front app offers as its selection; none when it offers none or gave no answer.
        const auto offered = [&desktop](const RunningApplication& front) -> std::optional<QString> {
            const Expected<std::optional<QString>, ClipboardReadFailure> read
                = desktop.clipboard.selectionOffered(front, std::chrono::milliseconds(250));
            return read ? *read : std::nullopt;
        };
        const bool selected = QTest::qWaitFor(
            [&desktop, &offered] {
                const std::optional<RunningApplication> front = desktop.workspace.frontApplication();
                // A line selected by a triple click ends in its line break.
                return front && front->isTerminal && offered(*front).value_or(QString()).trimmed() == line;
            },
            generousTimeout);
        if (!selected) {
            const std::optional<RunningApplication> front = desktop.workspace.frontApplication();
            qWarning() << "front:" << (front ? front->name : QStringLiteral("none"))
                       << "terminal:" << (front && front->isTerminal)
                       << "offers:" << (front ? offered(*front).value_or(QStringLiteral("nothing")) : QString());
        }
        QVERIFY(selected);

        CaptureResult captured;
        captureInto(captured, TextBridge::shared(), true);
        QVERIFY(QTest::qWaitFor([&captured] { return captured.has_value(); }, generousTimeout));
        QVERIFY2(captured->hasValue(), captured->hasValue() ? "" : qPrintable(captured->error().message()));
        QCOMPARE(captured->value().source, TextCapture::Source::Terminal);
        QCOMPARE(captured->value().text.trimmed(), line);

        ReplaceResult replaced;
        replaceInto(replaced, TextBridge::shared(), captured->value(), QStringLiteral("Fix the text here"), false);
        QVERIFY(QTest::qWaitFor([&replaced] { return replaced.has_value(); }, generousTimeout));
        QCOMPARE(*replaced, ReplaceOutcome::of(ReplaceOutcome::Kind::NotWritable));

        // A key typed now is the first byte the program reads: nothing of ours came before it.
        xdotool({QStringLiteral("key"), QStringLiteral("--window"), m_window, QStringLiteral("z")});
        QVERIFY(QTest::qWaitFor([this] { return !loggedBytes(logPath()).isEmpty(); }, generousTimeout));
        QCOMPARE(loggedBytes(logPath()), QStringList {QStringLiteral("7a")});
        QCOMPARE(m_terminal.state(), QProcess::Running);
    }
};

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    TestTerminalDesktop test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_terminal_desktop.moc"
