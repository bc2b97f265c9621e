// The on-device engine on a system without an on-device model, and the conversion of its
// cumulative snapshots into pieces.

#include "engines/OnDeviceEngine.h"
#include "engines/OnDeviceSnapshots.h"

#include <QTest>

using namespace scrivlet;

namespace {

// Starts the coroutine and returns to the test at its first suspension. `result` and `engine` are
// references, so both have to live until the result is filled in.
QCoro::Task<> completeInto(std::optional<Expected<QString, StreamFailure>>& result, TextEngine& engine)
{
    result = co_await engine.complete(GenerationRequest(), CancelToken());
}

} // namespace

class TestOnDeviceEngine : public QObject
{
    Q_OBJECT

private slots:
    void isUnavailableOnThisComputer()
    {
        QCOMPARE(OnDeviceEngine::availability(), int(OnDeviceEngine::DeviceNotEligible));
        OnDeviceEngine engine;
        std::optional<Expected<QString, StreamFailure>> result;
        completeInto(result, engine);
        // The engine can be built and called even where no model exists; the lack of one arrives
        // as an error in the result, not from the constructor.
        QTRY_VERIFY(result.has_value());
        QVERIFY(!result->hasValue());
        const EngineError expected = EngineError::onDeviceUnavailable(
            QStringLiteral("On-device model: This computer doesn’t support the on-device model."));
        QCOMPARE(result->error(), StreamFailure(expected));
        QCOMPARE(userMessage(result->error()), expected.text);
    }

    void everyCodeHasItsReason()
    {
        QCOMPARE(OnDeviceEngine::availabilityReason(OnDeviceEngine::Available), QString());
        QCOMPARE(OnDeviceEngine::availabilityReason(OnDeviceEngine::NotEnabled),
            QStringLiteral("Turn on the on-device model in your system settings"));
        QCOMPARE(OnDeviceEngine::availabilityReason(OnDeviceEngine::OtherwiseUnavailable),
            QStringLiteral("Not available right now"));
    }

    void snapshotsBecomePieces_data()
    {
        QTest::addColumn<QStringList>("snapshots");
        QTest::addColumn<QStringList>("pieces");
        QTest::newRow("growing") << QStringList {"A", "AB", "ABC"} << QStringList {"A", "B", "C"};
        // Delivered text can't be taken back, so the change from "AB" to "AX" yields an empty
        // piece. The next one is measured against "AX", the latest snapshot, and gives "Y".
        QTest::newRow("rewritten") << QStringList {"A", "AB", "AX", "AXY"} << QStringList {"A", "B", "", "Y"};
        QTest::newRow("repeated") << QStringList {"Hi", "Hi", "Hi!"} << QStringList {"Hi", "", "!"};
        QTest::newRow("shorter") << QStringList {"Hello", "Help", "Help me"} << QStringList {"Hello", "", " me"};
        // One snapshot has é as a single character, the other as e with a combining accent. They
        // count as the same text, so the accented letter is not delivered twice.
        QTest::newRow("decomposed accent")
            << QStringList {"caf\u00E9", "cafe\u0301 au lait"} << QStringList {"caf\u00E9", " au lait"};
        QTest::newRow("accent added to the last letter")
            << QStringList {"cafe", "cafe\u0301"} << QStringList {"cafe", ""};
    }

    void snapshotsBecomePieces()
    {
        QFETCH(QStringList, snapshots);
        QFETCH(QStringList, pieces);
        // One object for the whole row, since each piece depends on the snapshots before it.
        OnDeviceSnapshots deltas;
        QStringList produced;
        for (const QString& snapshot : snapshots)
            produced << deltas.next(snapshot);
        QCOMPARE(produced, pieces);
    }
};

QTEST_GUILESS_MAIN(TestOnDeviceEngine)
#include "test_on_device_engine.moc"
