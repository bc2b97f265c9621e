/*
 * Runs filteredRecords and selectedRecord against one fixed list of three fixes. Each table row
 * sends a search string through filteredRecords and compares the action names that remain, in
 * stored order, while the second test looks up one record by id in a full, a filtered or an empty
 * list. The list is shared and const, so the tests cannot disturb each other.
 */
#include "memory/HistorySearch.h"

#include <QTest>

using namespace scrivlet;

namespace {

// Each call draws a new random id, which lets the selection test tell the records apart. The date
// and engine name are the same in each record, so a search that looked at either would return the
// whole list instead of nothing.
FixRecord record(const QString& action, const QString& app, const QString& original, const QString& result)
{
    return {.id = QUuid::createUuid(),
        .date = QDateTime(QDate(2026, 3, 9), QTime(10, 0), Qt::UTC),
        .actionID = action.toLower(),
        .actionName = action,
        .appName = app,
        .engineName = QStringLiteral("Qwen3 Local"),
        .original = original,
        .result = result};
}

// The expected results depend on the order and wording of these three. For instance, each contains
// the letter "e" somewhere, which the "several fields" row needs.
const QList<FixRecord> records {
    record(QStringLiteral("Fix"), QStringLiteral("Mail"), QStringLiteral("teh meeting"), QStringLiteral("The meeting")),
    record(QStringLiteral("Shorter"), QStringLiteral("Slack"), QStringLiteral("a long note"), QStringLiteral("A note")),
    record(QStringLiteral("Friendlier"), QStringLiteral("Firefox"), QStringLiteral("Send it."),
        QStringLiteral("Could you send it?")),
};

QStringList actionsOf(const QList<FixRecord>& list)
{
    QStringList names;
    for (const FixRecord& fix : list)
        names.append(fix.actionName);
    return names;
}

} // namespace

class TestHistorySearch : public QObject
{
    Q_OBJECT

private slots:
    void searchKeepsStoredOrder_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("empty") << "" << QStringList {"Fix", "Shorter", "Friendlier"};
        QTest::newRow("spaces only") << "   " << QStringList {"Fix", "Shorter", "Friendlier"};
        QTest::newRow("original") << "teh" << QStringList {"Fix"};
        QTest::newRow("result, any case") << "COULD YOU" << QStringList {"Friendlier"};
        QTest::newRow("app") << "slack" << QStringList {"Shorter"};
        QTest::newRow("action") << "friendl" << QStringList {"Friendlier"};
        QTest::newRow("spaces and tabs around") << " \tnote\t " << QStringList {"Shorter"};
        QTest::newRow("several fields") << "e" << QStringList {"Fix", "Shorter", "Friendlier"};
        QTest::newRow("engine is not searched") << "qwen3" << QStringList {};
        QTest::newRow("date is not searched") << "2026" << QStringList {};
        // Line breaks are not trimmed: they are part of what is searched for.
        QTest::newRow("line break kept") << "note\n" << QStringList {};
    }

    void searchKeepsStoredOrder()
    {
        QFETCH(QString, search);
        QFETCH(QStringList, expected);
        QCOMPARE(actionsOf(filteredRecords(records, search)), expected);
    }

    void selectionFallsBackToTheFirstShown()
    {
        QCOMPARE(selectedRecord(records, std::nullopt), records[0]);
        QCOMPARE(selectedRecord(records, records[2].id), records[2]);
        // Deleted or filtered out: the first one shown.
        QCOMPARE(selectedRecord(filteredRecords(records, QStringLiteral("slack")), records[2].id), records[1]);
        // An id that no record carries is treated like no id at all; only an empty list gives
        // nullopt.
        QCOMPARE(selectedRecord(records, QUuid::createUuid()), records[0]);
        QCOMPARE(selectedRecord({}, records[0].id), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TestHistorySearch)
#include "test_history_search.moc"
