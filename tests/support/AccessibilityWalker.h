#pragma once

// A real accessibility client reading one program's windows the whole time it runs, as a screen
// reader does: tests/support/accessibility_walker.c, which reads every accessible object of the
// program (names, roles, states, relations, actions, text, children) every 100 ms over the
// AT-SPI bus, and listens to its events.
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QTest>

#include <optional>

namespace scrivlet::test {

// What a walker read, from its start to its stop.
struct WalkCounts
{
    qint64 walks = 0; // walks that found the program on the bus
    qint64 objects = 0; // objects read, all walks together
    qint64 most = 0; // objects read in the walk that read the most
    qint64 errors = 0; // requests refused or left unanswered
    qint64 events = 0; // events the program sent

    QString describe() const
    {
        return QStringLiteral("%1 walks, %2 objects read (at most %3 in one walk), %4 requests unanswered, %5 events")
            .arg(walks)
            .arg(objects)
            .arg(most)
            .arg(errors)
            .arg(events);
    }
};

class AccessibilityWalker
{
public:
    AccessibilityWalker() = default;
    AccessibilityWalker(const AccessibilityWalker&) = delete;
    AccessibilityWalker& operator=(const AccessibilityWalker&) = delete;
    ~AccessibilityWalker() { stop(); }

    // Starts `walker` on the program with `processId`, and waits until it listens to the bus.
    bool start(const QString& walker, qint64 processId, int timeout = 30000)
    {
        m_output.clear();
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(walker, {QString::number(processId)});
        if (!m_process.waitForStarted(timeout))
            return false;
        return QTest::qWaitFor(
                   [this] {
                       m_output += m_process.readAllStandardOutput();
                       return m_output.contains("walking\n") || m_process.state() == QProcess::NotRunning;
                   },
                   timeout)
            && m_process.state() == QProcess::Running;
    }

    bool isRunning() const { return m_process.state() == QProcess::Running; }

    // The walks that found the program so far.
    qint64 walks()
    {
        m_output += m_process.readAllStandardOutput();
        return m_output.count("walked ");
    }

    // Stops the walker and gives what it read; none when it did not end as asked.
    std::optional<WalkCounts> stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return std::nullopt;
        m_process.terminate();
        // A walk under way ends first; it is made of requests that each give up within seconds.
        if (!QTest::qWaitFor([this] { return m_process.state() == QProcess::NotRunning; }, 60000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
            return std::nullopt;
        }
        m_output += m_process.readAllStandardOutput();
        static const QRegularExpression counts(
            QStringLiteral("walks (\\d+) objects (\\d+) most (\\d+) errors (\\d+) events (\\d+)"));
        const QRegularExpressionMatch match = counts.match(QString::fromUtf8(m_output));
        if (m_process.exitStatus() != QProcess::NormalExit || m_process.exitCode() != 0 || !match.hasMatch())
            return std::nullopt;
        return WalkCounts {match.captured(1).toLongLong(), match.captured(2).toLongLong(),
            match.captured(3).toLongLong(), match.captured(4).toLongLong(), match.captured(5).toLongLong()};
    }

private:
    QProcess m_process;
    QByteArray m_output;
};

} // namespace scrivlet::test
