/*
 * Calls the static HistoryTexts functions with plain values and compares the exact wording they
 * return, so no window is needed. A slot with a partner ending in _data runs once per row of that
 * table, QTest pairing them by name. The last slot builds one record by hand and checks the row
 * texts made from it.
 */
#include "settings/memory/HistoryTexts.h"

#include <QTest>

using namespace scrivlet;

class TestHistoryTexts : public QObject
{
    Q_OBJECT

private slots:
    void duration_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("expected");
        QTest::newRow("short") << 1.24 << "1.2 s";
        // The unrounded value decides the format: 9.96 is below ten, so it keeps one decimal and
        // prints as 10.0, while 10.0 itself prints without one.
        QTest::newRow("just under ten rounds up with a decimal") << 9.96 << "10.0 s";
        QTest::newRow("ten") << 10.0 << "10 s";
        QTest::newRow("longer") << 12.4 << "12 s";
        QTest::newRow("zero") << 0.0 << "0.0 s";
    }

    void duration()
    {
        QFETCH(double, seconds);
        QFETCH(QString, expected);
        QCOMPARE(HistoryTexts::duration(seconds), expected);
    }

    void emptyStateSaysHowLongFixesStay_data()
    {
        QTest::addColumn<qint64>("days");
        QTest::addColumn<QString>("expected");
        QTest::newRow("off") << qint64(0) << "Keeping recent fixes is off in Settings › Privacy.";
        QTest::newRow("one day") << qint64(1) << "Fixes you make show up here for 1 day, on this computer only.";
        QTest::newRow("a week") << qint64(7) << "Fixes you make show up here for 7 days, on this computer only.";
        QTest::newRow("a stored 14") << qint64(14) << "Fixes you make show up here for 14 days, on this computer only.";
    }

    void emptyStateSaysHowLongFixesStay()
    {
        QFETCH(qint64, days);
        QFETCH(QString, expected);
        QCOMPARE(HistoryTexts::emptyStateDetail(days), expected);
    }

    void rowTexts()
    {
        const FixRecord record {.appName = QStringLiteral("Mail"),
            .engineName = QStringLiteral("Qwen3 4B"),
            .result = QStringLiteral("First line\nSecond line\n\nThird"),
            .changes = 3};
        // Line feeds turn into spaces one for one, so the empty line before "Third" leaves two
        // spaces.
        QCOMPARE(HistoryTexts::resultLine(record), QStringLiteral("First line Second line  Third"));
        QCOMPARE(HistoryTexts::appAndEngine(record), QStringLiteral("Mail · Qwen3 4B"));
        QCOMPARE(HistoryTexts::changesLabel(record), QStringLiteral("Changes (3)"));
        // The search is quoted untrimmed.
        QCOMPARE(HistoryTexts::noMatch(QStringLiteral(" teh ")), QStringLiteral("No fixes match “ teh ”."));
    }
};

QTEST_GUILESS_MAIN(TestHistoryTexts)
#include "test_history_texts.moc"
