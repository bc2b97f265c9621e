// The on-device engine on a system without an on-device model, and the conversion of its
// cumulative snapshots into pieces.

#include "engines/AppleIntelligenceEngine.h"
#include "engines/AppleIntelligenceSnapshots.h"

#include <QTest>

using namespace scrivlet;

namespace {

// Puts the outcome of the coroutine where a plain test function can poll for it. Both references
// are used after the first suspension, so the caller has to keep the result and the engine alive
// until the result is set.
QCoro::Task<> completeInto(std::optional<Expected<QString, StreamFailure>>& result, TextEngine& engine)
{
    result = co_await engine.complete(GenerationRequest(), CancelToken());
}

} // namespace

class TestAppleIntelligenceEngine : public QObject
{
    Q_OBJECT

private slots:
    void isUnavailableOnThisComputer()
    {
        QCOMPARE(AppleIntelligenceEngine::appleAvailability(), int(AppleIntelligenceEngine::DeviceNotEligible));
        AppleIntelligenceEngine engine;
        std::optional<Expected<QString, StreamFailure>> result;
        // The task is not awaited; the test waits for the optional to be filled while the event
        // loop runs.
        completeInto(result, engine);
        QTRY_VERIFY(result.has_value());
        QVERIFY(!result->hasValue());
        const EngineError expected = EngineError::appleUnavailable(
            QStringLiteral("Apple Intelligence: This computer doesn’t support Apple Intelligence."));
        // The failure is compared as a value first, then as the text a user reads, which must be
        // the error's own text with nothing added.
        QCOMPARE(result->error(), StreamFailure(expected));
        QCOMPARE(userMessage(result->error()), expected.text);
    }

    void everyCodeHasItsReason()
    {
        // Being available needs no explanation, so its reason is empty.
        QCOMPARE(AppleIntelligenceEngine::availabilityReason(AppleIntelligenceEngine::Available), QString());
        QCOMPARE(AppleIntelligenceEngine::availabilityReason(AppleIntelligenceEngine::NotEnabled),
            QStringLiteral("Turn on Apple Intelligence in System Settings"));
        QCOMPARE(AppleIntelligenceEngine::availabilityReason(AppleIntelligenceEngine::OtherwiseUnavailable),
            QStringLiteral("Not available right now"));
    }

    // A snapshot that extends the last one gives what was added; one that does not gives an empty
    // piece.
    void snapshotsBecomePieces_data()
    {
        QTest::addColumn<QStringList>("snapshots");
        QTest::addColumn<QStringList>("pieces");
        QTest::newRow("growing") << QStringList {"A", "AB", "ABC"} << QStringList {"A", "B", "C"};
        // AX does not continue AB, so its piece is empty, but it becomes the new basis: AXY then
        // adds just Y.
        QTest::newRow("rewritten") << QStringList {"A", "AB", "AX", "AXY"} << QStringList {"A", "B", "", "Y"};
        QTest::newRow("repeated") << QStringList {"Hi", "Hi", "Hi!"} << QStringList {"Hi", "", "!"};
        QTest::newRow("shorter") << QStringList {"Hello", "Help", "Help me"} << QStringList {"Hello", "", " me"};
        // The é is one code point in the first snapshot and two in the second. The prefix is
        // matched by canonical equality, so the accent is not sent again.
        QTest::newRow("decomposed accent")
            << QStringList {"caf\u00E9", "cafe\u0301 au lait"} << QStringList {"caf\u00E9", " au lait"};
        // The e turned into é, which changes a character already sent. The piece is empty rather
        // than a lone combining accent.
        QTest::newRow("accent added to the last letter")
            << QStringList {"cafe", "cafe\u0301"} << QStringList {"cafe", ""};
    }

    void snapshotsBecomePieces()
    {
        QFETCH(QStringList, snapshots);
        QFETCH(QStringList, pieces);
        // One object has to see the whole row in order, because each piece depends on the snapshot
        // before it.
        AppleIntelligenceSnapshots deltas;
        QStringList produced;
        for (const QString& snapshot : snapshots)
            produced << deltas.next(snapshot);
        QCOMPARE(produced, pieces);
    }
};

QTEST_GUILESS_MAIN(TestAppleIntelligenceEngine)
#include "test_apple_intelligence_engine.moc"
