// A paste by the text bridge counts as taken only when the app in front asked for the text because
// of the paste's key. An app that reads every new clipboard owner's text on its own asks for ours
// as soon as it is offered, and a busy one only as the key comes: that read is no paste. When the
// app ignores the key, the fixed text waits on the clipboard and the paste is not confirmed; when
// it pastes, the user's clipboard comes back, once the app is done with it: an app that reads the
// text twice for one paste gets ours both times.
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

    // Waits for a line that starts with `start` (or with one of `starts`), reading what the
    // follower printed meanwhile.
    bool waitForLine(const QString& start) { return waitForLine(QStringList {start}); }
    bool waitForLine(const QStringList& starts)
    {
        QDeadlineTimer deadline(generousTimeout);
        while (!hasLine(starts) && !deadline.hasExpired() && m_process.state() != QProcess::NotRunning) {
            QTest::qWait(5);
            while (m_process.canReadLine())
                m_lines.append(QString::fromUtf8(m_process.readLine()).chopped(1));
        }
        return hasLine(starts);
    }

    bool hasLine(const QStringList& starts) const
    {
        return std::any_of(m_lines.begin(), m_lines.end(), [&starts](const QString& line) {
            return std::any_of(
                starts.begin(), starts.end(), [&line](const QString& start) { return line.startsWith(start); });
        });
    }

    const QStringList& lines() const { return m_lines; }

private:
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

    // A browser reads the pasted text twice for one paste, for its page's paste event and then
    // to insert it, and inserts nothing when the clipboard changed hands in between; on a busy
    // machine the second read came most of a second after the first. The clipboard stays ours
    // until the app is done: the text goes in, the paste counts as taken, and the user's
    // clipboard comes back after.
    void aPasteReadTwiceLands_data()
    {
        QTest::addColumn<int>("secondReadAfter");
        QTest::newRow("second read at once") << 0;
        QTest::newRow("second read half a second later") << 500;
    }
    void aPasteReadTwiceLands()
    {
        QFETCH(int, secondReadAfter);
        Clipboard& clipboard = Desktop::system().clipboard;
        clipboard.setText(usersText);

        Follower follower;
        const std::optional<std::uint64_t> window = follower.start({QStringLiteral("--read"), QStringLiteral("never"),
            QStringLiteral("--paste"), QStringLiteral("--second-read-after"), QString::number(secondReadAfter)});
        QVERIFY2(window, qPrintable(follower.lines().join(u'\n')));

        PasteResult result;
        pasteInto(result, *window, fixedText);
        const QString pasted = QStringLiteral("pasted ");
        const QString dropped = QStringLiteral("dropped ");
        QVERIFY2(follower.waitForLine({pasted, dropped}), qPrintable(follower.lines().join(u'\n')));
        QTRY_VERIFY_WITH_TIMEOUT(result, generousTimeout);
        QVERIFY(result->hasValue());
        QVERIFY2(!follower.hasLine({dropped}),
            qPrintable(QStringLiteral("the clipboard changed hands between the app's two reads of the paste, and it "
                                      "inserted nothing; the paste was taken as %1:\n")
                           .arg(result->value() ? QStringLiteral("made") : QStringLiteral("not made"))
                + follower.lines().join(u'\n')));
        QVERIFY2(follower.hasLine({pasted + fixedText}), qPrintable(follower.lines().join(u'\n')));
        QCOMPARE(result->value(), true);
        QCOMPARE(clipboard.text(), std::optional(usersText));
    }
};

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    TestPasteTakenDesktop test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_paste_taken_desktop.moc"
