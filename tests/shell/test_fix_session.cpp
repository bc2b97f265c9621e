/*
 * Exercises FixSession as the plain state of one run: the tests call its setters directly, with no
 * model behind it, and check the signals and the values derived from that state. The setters take
 * the result, diff, phase, seconds, memories and record id, and notify only when the value differs
 * from the one held. summaryLine, promptKind and isUnchanged are computed from what was set, so
 * the tests change one input and ask again. summaryLine depends on the action, on own
 * instructions, on the diff or the word counts, and on the time.
 */
#include "shell/FixSession.h"

#include <QSignalSpy>
#include <QTest>

using namespace scrivlet;

namespace {

// A run of the built-in action with this id on `text`, with or without own instructions.
std::unique_ptr<FixSession> sessionFor(
    const QString& actionID, const QString& text = QString(), std::optional<QString> instructions = std::nullopt)
{
    TextCapture capture;
    capture.text = text;
    capture.appName = QStringLiteral("Notes");
    // The id has to name a built-in action, as the result of builtIn is dereferenced without a
    // check.
    return std::make_unique<FixSession>(capture, *WritingAction::builtIn(actionID), std::move(instructions),
        EngineChoice::local(QStringLiteral("qwen3-1.7b")), EngineDescription {});
}

// A diff with `changes` changed words.
TextDiff diffWith(int changes)
{
    QStringList before;
    QStringList after;
    for (int index = 0; index < changes; ++index) {
        // The equal word after each changed one keeps neighbouring changes apart. With 2 the texts
        // are "teh same teh same" and "the same the same", which count as two changes and not as
        // one long one; with 0 both texts are empty.
        before << QStringLiteral("teh");
        after << QStringLiteral("the");
        before << QStringLiteral("same");
        after << QStringLiteral("same");
    }
    return TextDiff(before.join(u' '), after.join(u' '));
}

QString words(int count)
{
    return QStringLiteral("word ").repeated(count).trimmed();
}

} // namespace

class TestFixSession : public QObject
{
    Q_OBJECT

private slots:
    void startsWorkingAndEmpty()
    {
        const auto session = sessionFor(QStringLiteral("fix"), QStringLiteral("Teh text"));
        QCOMPARE(session->phase(), FixSession::Phase::working());
        QVERIFY(session->streamed().isEmpty());
        QVERIFY(session->result().isEmpty());
        // No diff is a state of its own, different from a diff that found nothing.
        QCOMPARE(session->diff(), std::nullopt);
        QCOMPARE(session->seconds(), 0.0);
        QCOMPARE(session->recordID(), std::nullopt);
        QVERIFY(session->showChanges());
        QVERIFY(session->memories().isEmpty());
        QCOMPARE(session->capture().text, QStringLiteral("Teh text"));
    }

    void notifiesOnlyOnARealChange()
    {
        const auto session = sessionFor(QStringLiteral("fix"));
        QSignalSpy results(session.get(), &FixSession::resultChanged);
        QSignalSpy diffs(session.get(), &FixSession::diffChanged);
        QSignalSpy phases(session.get(), &FixSession::phaseChanged);
        // Counts the general signal, which has to come once for each real change, whichever
        // property it was.
        QSignalSpy all(session.get(), &FixSession::changed);

        session->setResult(QStringLiteral("The text"));
        session->setResult(QStringLiteral("The text"));
        QCOMPARE(results.count(), 1);

        session->setDiff(std::nullopt); // none equals none
        // An empty diff differs from no diff, so the first call notifies and the second, equal one
        // does not.
        session->setDiff(TextDiff());
        session->setDiff(TextDiff());
        QCOMPARE(diffs.count(), 1);

        session->setPhase(FixSession::Phase::working());
        QCOMPARE(phases.count(), 0);
        // Same message, other recovery: a change.
        session->setPhase(FixSession::Phase::failed(QStringLiteral("No reply"), FixSession::Recovery::Retry));
        // Dropping the recovery is the second change of phase; the repeated call after it adds
        // nothing, which leaves the count at 2.
        session->setPhase(FixSession::Phase::failed(QStringLiteral("No reply"), std::nullopt));
        session->setPhase(FixSession::Phase::failed(QStringLiteral("No reply"), std::nullopt));
        QCOMPARE(phases.count(), 2);

        // These four calls repeat the starting values and stay silent. The total of 4 is one
        // result, one diff and two phases.
        session->setShowChanges(true);
        session->setSeconds(0);
        session->setRecordID(std::nullopt);
        session->setMemories({});
        QCOMPARE(all.count(), 4);
        MemoryItem memory;
        memory.text = QStringLiteral("I write British English.");
        session->setMemories({memory});
        // The list is compared by content, so an equal list built anew does not notify.
        session->setMemories({memory});
        QCOMPARE(all.count(), 5);
    }

    void promptKinds()
    {
        QCOMPARE(sessionFor(QStringLiteral("fix"))->promptKind(), 0);
        QCOMPARE(sessionFor(QStringLiteral("summarize"))->promptKind(), 2);
        QCOMPARE(sessionFor(QStringLiteral("clearer"))->promptKind(), 1);
        // Own instructions win over the action: "fix" alone gives 0, but with them it gives 1, the
        // same as "clearer".
        QCOMPARE(sessionFor(QStringLiteral("fix"), QString(), QStringLiteral("Make it rhyme"))->promptKind(), 1);
    }

    void summaryLines_data()
    {
        QTest::addColumn<QString>("actionID");
        QTest::addColumn<std::optional<QString>>("instructions");
        QTest::addColumn<int>("changes"); // -1: no diff
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("line");
        const std::optional<QString> none;
        QTest::newRow("one fix") << "fix" << none << 1 << 0.8 << "1 fix · 0.8 s";
        QTest::newRow("fixes from ten seconds on") << "fix" << none << 3 << 12.4 << "3 fixes · 12 s";
        // A missing diff is counted as 0, and 0 takes the plural.
        QTest::newRow("no diff yet") << "fix" << none << -1 << 2.0 << "0 fixes · 2.0 s";
        // 12.5 is exact in binary and lies half-way between 12 and 13. The tie goes to the even
        // number, so 12 is shown and not 13.
        QTest::newRow("halves round as C rounds them") << "fix" << none << 2 << 12.5 << "2 fixes · 12 s";
        // The number of decimals is chosen from the unrounded time: 9.96 is below ten, so one
        // decimal is kept, and rounding then turns it into 10.0.
        QTest::newRow("just under ten") << "fix" << none << 0 << 9.96 << "0 fixes · 10.0 s";
        // The action is still "fix", but with own instructions the line speaks of changes; 1.26
        // rounds up to 1.3.
        QTest::newRow("own instructions count changes")
            << "fix" << std::optional(QStringLiteral("Make it rhyme")) << 1 << 1.26 << "1 change · 1.3 s";
        QTest::newRow("another action") << "clearer" << none << 2 << 3.0 << "2 changes · 3.0 s";
        QTest::newRow("no diff is never singular") << "clearer" << none << -1 << 3.0 << "0 changes · 3.0 s";
        // The five changes are left out of this line: for this action only the word and the time
        // appear.
        QTest::newRow("prompt") << "prompt" << none << 5 << 4.5 << "Improved · 4.5 s";
    }

    void summaryLines()
    {
        QFETCH(QString, actionID);
        QFETCH(std::optional<QString>, instructions);
        QFETCH(int, changes);
        QFETCH(double, seconds);
        QFETCH(QString, line);
        const auto session = sessionFor(actionID, QString(), instructions);
        if (changes >= 0) {
            session->setDiff(diffWith(changes));
            QCOMPARE(session->diff()->changeCount(), changes);
        }
        session->setSeconds(seconds);
        QCOMPARE(session->summaryLine(), line);
    }

    void summariesCountWords()
    {
        // The blank line between the halves must separate words without counting as one, so the
        // source has 60 + 60 = 120. The spaces and the tab around the result must not add to its
        // 25 either.
        const auto session = sessionFor(QStringLiteral("summarize"), words(60) + QStringLiteral("\n\n") + words(60));
        session->setResult(QStringLiteral("  ") + words(25) + QStringLiteral("\t"));
        // Another exact tie: 6.25 goes to the even digit and is shown as 6.2.
        session->setSeconds(6.25);
        QCOMPARE(session->summaryLine(), QStringLiteral("120 → 25 words · 6.2 s"));
    }

    void timesAreWrittenTheSameInEveryLocale()
    {
        // German writes a decimal comma, so a line built with the default locale would read "1,5
        // s".
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        const auto session = sessionFor(QStringLiteral("fix"));
        session->setSeconds(1.5);
        QCOMPARE(session->summaryLine(), QStringLiteral("0 fixes · 1.5 s"));
        // The default locale belongs to the whole process, so it is set back for the tests that
        // follow.
        QLocale::setDefault(QLocale::c());
    }

    void unchangedOnlyWhenDoneWithNothingChanged()
    {
        const auto session = sessionFor(QStringLiteral("fix"));
        session->setDiff(TextDiff(QStringLiteral("All good."), QStringLiteral("All good.")));
        // The diff is already empty of changes here, but a running session may still receive
        // another one, so the phase has to be done as well.
        QVERIFY(!session->isUnchanged()); // still working
        session->setPhase(FixSession::Phase::done());
        QVERIFY(session->isUnchanged());
        session->setDiff(TextDiff()); // no segments at all
        QVERIFY(session->isUnchanged());
        session->setDiff(diffWith(1));
        QVERIFY(!session->isUnchanged());
        // Without a diff nothing is known about changes, so even a finished session does not claim
        // to be unchanged.
        session->setDiff(std::nullopt);
        QVERIFY(!session->isUnchanged());
        session->setDiff(TextDiff());
        // The diff is an empty one again, so only the failed phase can turn the answer to false.
        session->setPhase(FixSession::Phase::failed(QStringLiteral("No reply"), FixSession::Recovery::Retry));
        QVERIFY(!session->isUnchanged());
    }
};

QTEST_GUILESS_MAIN(TestFixSession)
#include "test_fix_session.moc"
