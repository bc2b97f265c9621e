// The storage bar's segments, and what the model list says about the computer's memory.

#include "settings/models/ModelMemoryNeeds.h"
#include "settings/models/StorageBarLayout.h"

#include <QTest>

using namespace scrivlet;

Q_DECLARE_METATYPE(QList<StorageSegment>)

namespace {

constexpr qint64 gigabyte = 1LL << 30;

} // namespace

class TestStorageBarLayout : public QObject
{
    Q_OBJECT

private slots:
    void segments_data()
    {
        QTest::addColumn<QList<qint64>>("sizes");
        QTest::addColumn<double>("total");
        QTest::addColumn<QList<StorageSegment>>("segments");
        QTest::newRow("shares of the total, 1 apart")
            << QList<qint64> {250, 500} << 1000.0 << QList<StorageSegment> {{0, 50}, {51, 100}};
        QTest::newRow("never narrower than 3")
            << QList<qint64> {1, 500} << 1000.0 << QList<StorageSegment> {{0, 3}, {4, 100}};
        QTest::newRow("no total: no width") << QList<qint64> {10, 20} << 0.0 << QList<StorageSegment> {{0, 0}, {1, 0}};
        QTest::newRow("a negative total too") << QList<qint64> {10} << -5.0 << QList<StorageSegment> {{0, 0}};
        QTest::newRow("nothing downloaded") << QList<qint64> {} << 1000.0 << QList<StorageSegment> {};
    }

    void segments()
    {
        QFETCH(QList<qint64>, sizes);
        QFETCH(double, total);
        QFETCH(QList<StorageSegment>, segments);
        QCOMPARE(storageSegments(sizes, total, 200), segments);
    }

    void memoryInWholeGigabytes_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<int>("gigabytes");
        QTest::newRow("exact") << 16 * gigabyte << 16;
        QTest::newRow("a little less rounds up") << 16 * gigabyte - 300'000'000 << 16;
        QTest::newRow("a half rounds up") << 7 * gigabyte + gigabyte / 2 << 8;
        QTest::newRow("under a half rounds down") << 7 * gigabyte + gigabyte / 2 - 1 << 7;
    }

    void memoryInWholeGigabytes()
    {
        QFETCH(qint64, bytes);
        QFETCH(int, gigabytes);
        QCOMPARE(physicalMemoryGB(bytes), gigabytes);
    }

    void needsMoreMemory_data()
    {
        QTest::addColumn<int>("needs");
        QTest::addColumn<bool>("custom");
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<bool>("tooMuch");
        QTest::newRow("within") << 8 << false << 8 * gigabyte << false;
        QTest::newRow("the need equals memory plus a half") << 8 << false << 7 * gigabyte + gigabyte / 2 << false;
        QTest::newRow("just above it") << 8 << false << 7 * gigabyte + gigabyte / 2 - 1 << true;
        QTest::newRow("an added file never") << 64 << true << 4 * gigabyte << false;
    }

    void needsMoreMemory()
    {
        QFETCH(int, needs);
        QFETCH(bool, custom);
        QFETCH(qint64, bytes);
        QFETCH(bool, tooMuch);
        const LocalModelInfo model {.id = "m", .memoryGB = needs, .isCustom = custom};
        QCOMPARE(scrivlet::needsMoreMemory(model, bytes), tooMuch);
    }
};

QTEST_GUILESS_MAIN(TestStorageBarLayout)
#include "test_storage_bar_layout.moc"
