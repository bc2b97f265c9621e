// A paste by the text bridge counts as taken only when the app in front asked for the text because
// of the paste's key. An app that reads every new clipboard owner's text on its own (Chromium
// does) asks for ours as soon as it is offered, and a busy one only as the key comes: that read is
// no paste. When the app ignores the key, the fixed text waits on the clipboard and the paste is
// not confirmed; when it pastes, the user's clipboard comes back.
#include "fix/TextBridgeScene.h"

#include <QApplication>
#include <QProcess>
#include <QTest>

using namespace scrivlet;
using namespace scrivlet::testing;

namespace {

const QString usersText = QStringLiteral("the user’s own text");
const QString fixedText = QStringLiteral("Fix the text ✓");

using PasteResult = std::optional<Expected<bool, ReplaceOutcome>>;

QCoro::Task<> pasteInto(PasteResult& result, std::uint64_t window, QString text)
{
    result = co_await TextBridge::shared().pasteViaClipboard(window, std::move(text), nullptr, CancelToken());
}

// The window that follows the clipboard's owner (tests/platform/clipboard_follower.cpp).
class Follower
{
public:
    ~Follower()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(generousTimeout);
        }
    }

    // Started, shown and holding the keyboard focus; its window, or none.
    std::optional<std::uint64_t> start(const QStringList& arguments)
    {
        m_process.start(QStringLiteral(SCRIVLET_CLIPBOARD_FOLLOWER), arguments);
        if (!waitForLine(QStringLiteral("ready ")))
            return std::nullopt;
        bool read = false;
        const std::uint64_t window = m_lines.constFirst().mid(6).toULongLong(&read);
        return read ? std::optional(window) : std::nullopt;
    }

    // Waits for a line that starts with `start`, reading what the follower printed meanwhile.
    bool waitForLine(const QString& start)
    {
        QDeadlineTimer deadline(generousTimeout);
        while (!hasLine(start) && !deadline.hasExpired() && m_process.state() != QProcess::NotRunning) {
            QTest::qWait(5);
            while (m_process.canReadLine())
                m_lines.append(QString::fromUtf8(m_process.readLine()).chopped(1));
        }
        return hasLine(start);
    }

    const QStringList& lines() const { return m_lines; }

private:
    bool hasLine(const QString& start) const
    {
        return std::any_of(
            m_lines.begin(), m_lines.end(), [&start](const QString& line) { return line.startsWith(start); });
    }

    QProcess m_process;
    QStringList m_lines;
};

} // namespace

class TestPasteTakenDesktop : public QObject
{
    Q_OBJECT

private slots:
    void aReadOfTheOfferIsNoPaste_data()
    {
        QTest::addColumn<QString>("read");
        QTest::addColumn<bool>("pastes");
        QTest::newRow("read at once, key ignored") << QStringLiteral("at-once") << false;
        QTest::newRow("read as the key comes, key ignored") << QStringLiteral("after-key") << false;
        QTest::newRow("read at once, then pasted") << QStringLiteral("at-once") << true;
        QTest::newRow("read as the key comes, then pasted") << QStringLiteral("after-key") << true;
    }
    void aReadOfTheOfferIsNoPaste()
    {
        QFETCH(QString, read);
        QFETCH(bool, pastes);
        Clipboard& clipboard = Desktop::system().clipboard;
        clipboard.setText(usersText);

        Follower follower;
        QStringList arguments {QStringLiteral("--read"), read};
        if (pastes)
            arguments.append(QStringLiteral("--paste"));
        const std::optional<std::uint64_t> window = follower.start(arguments);
        QVERIFY2(window, qPrintable(follower.lines().join(u'\n')));

        PasteResult result;
        pasteInto(result, *window, fixedText);
        QTRY_VERIFY_WITH_TIMEOUT(result, generousTimeout);
        QVERIFY(result->hasValue());
        // The follower did read our text on its own, whatever the outcome.
        QVERIFY2(follower.waitForLine(QStringLiteral("read ") + fixedText), qPrintable(follower.lines().join(u'\n')));
        QCOMPARE(result->value(), pastes);
        if (pastes) {
            QVERIFY(follower.waitForLine(QStringLiteral("pasted ") + fixedText));
            QCOMPARE(clipboard.text(), std::optional(usersText));
        } else {
            // Not taken: the fixed text waits on the clipboard for the user to paste by hand.
            QCOMPARE(clipboard.text(), std::optional(fixedText));
        }
    }
};

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    TestPasteTakenDesktop test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_paste_taken_desktop.moc"
