/*
 * Checks how memory items travel to and from JSON: the defaults for absent keys, the refusal of
 * wrong values with the key named, and the form in which items are written. It also covers the
 * names and labels of the kinds and the equality of items. Each read is given readingMoment, so a
 * defaulted creation date is known in advance, and fullItem() supplies an item with its optionals
 * filled for the round trip. The tests share no changing state and can run in any order.
 */
#include "memory/MemoryItem.h"
#include "memory/StoredValues.h"

#include <QTest>

using namespace scrivlet;
using Json = nlohmann::json;

namespace {

const QDateTime readingMoment = QDateTime(QDate(2026, 3, 7), QTime(9, 30), Qt::UTC);

// The fields differ from the defaults that reading would fill in, so one lost on the way shows up
// as a difference. The 250 and 1 milliseconds check that dates keep more than whole seconds.
MemoryItem fullItem()
{
    return {
        .id = QUuid::createUuid(),
        .text = QStringLiteral("My dog is called Biscuit"),
        .kind = MemoryKind::Style,
        .appName = QStringLiteral("Mail"),
        .isPinned = true,
        .created = QDateTime(QDate(2025, 12, 1), QTime(8, 15, 30, 250), Qt::UTC),
        .uses = 42,
        .lastUsed = QDateTime(QDate(2026, 1, 2), QTime(10, 0, 0, 1), Qt::UTC),
    };
}

} // namespace

class TestMemoryItem : public QObject
{
    Q_OBJECT

private slots:
    void kindsHaveTheirNamesAndLabels()
    {
        QCOMPARE(allMemoryKinds(),
            QList<MemoryKind>({MemoryKind::About, MemoryKind::Style, MemoryKind::Word, MemoryKind::Learned}));
        // Stored names are lower case and matched exactly, so "Style" finds nothing although a
        // kind of that name exists.
        QCOMPARE(memoryKindNamed(u"learned"), MemoryKind::Learned);
        QCOMPARE(memoryKindNamed(u"Style"), std::nullopt);
        QCOMPARE(memoryKindLabel(MemoryKind::About), QStringLiteral("About me"));
        QCOMPARE(memoryKindLabel(MemoryKind::Word), QStringLiteral("Words"));
        QCOMPARE(memoryKindColour(MemoryKind::Style), QStringLiteral("E0699A"));
        QCOMPARE(memoryKindDescription(MemoryKind::About),
            QStringLiteral("Facts about you. Used when they fit what you’re writing."));
    }

    void onlyTextGivesDefaults()
    {
        const Json object = {{"text", "Likes tea"}};
        const auto first = readMemoryItem(object, readingMoment);
        QVERIFY(first);
        QCOMPARE(first->text, QStringLiteral("Likes tea"));
        QCOMPARE(first->kind, MemoryKind::About);
        QCOMPARE(first->appName, std::nullopt);
        QCOMPARE(first->isPinned, false);
        QCOMPARE(first->created, readingMoment);
        QCOMPARE(first->uses, 0);
        QCOMPARE(first->lastUsed, std::nullopt);
        QVERIFY(!first->id.isNull());
        // An item stored without an id gets a new random one at each read, so two reads of the
        // same object do not agree on it.
        const auto second = readMemoryItem(object, readingMoment);
        QVERIFY(second->id != first->id);
    }

    void nullsReadAsDefaults()
    {
        // For the optional keys null counts as absent. The text is the exception: the table below
        // expects an error for a null there.
        const Json object = {{"text", "x"}, {"kind", nullptr}, {"id", nullptr}, {"uses", nullptr}, {"appName", nullptr},
            {"lastUsed", nullptr}, {"isPinned", nullptr}, {"created", nullptr}};
        const auto item = readMemoryItem(object, readingMoment);
        QVERIFY(item);
        QCOMPARE(item->kind, MemoryKind::About);
        QCOMPARE(item->uses, 0);
        QCOMPARE(item->created, readingMoment);
    }

    void wrongValuesAreErrors_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("key");
        QTest::newRow("no text") << QByteArray(R"({"kind":"about"})") << "text";
        QTest::newRow("null text") << QByteArray(R"({"text":null})") << "text";
        QTest::newRow("numeric text") << QByteArray(R"({"text":5})") << "text";
        QTest::newRow("capital kind") << QByteArray(R"({"text":"a","kind":"Style"})") << "kind";
        QTest::newRow("unknown kind") << QByteArray(R"({"text":"a","kind":"fact"})") << "kind";
        QTest::newRow("fractional uses") << QByteArray(R"({"text":"a","uses":2.5})") << "uses";
        // The value is whole, but JSON parses 5.0 as a floating-point number, and only integers
        // are accepted.
        QTest::newRow("uses written as 5.0") << QByteArray(R"({"text":"a","uses":5.0})") << "uses";
        QTest::newRow("uses as text") << QByteArray(R"({"text":"a","uses":"3"})") << "uses";
        // This is 2^64 − 1, which fits an unsigned 64-bit integer but not a signed one. It has to
        // be refused rather than wrapped to −1.
        QTest::newRow("uses beyond 64 bits") << QByteArray(R"({"text":"a","uses":18446744073709551615})") << "uses";
        QTest::newRow("id not a UUID") << QByteArray(R"({"text":"a","id":"1234"})") << "id";
        // QUuid's own parsing accepts braces, so this row holds the reader to a stricter rule.
        QTest::newRow("id in braces") << QByteArray(R"({"text":"a","id":"{6F9619FF-8B86-D011-B42D-00C04FC964FF}"})")
                                      << "id";
        QTest::newRow("date as text") << QByteArray(R"({"text":"a","created":"2026-03-07"})") << "created";
        QTest::newRow("last use as true") << QByteArray(R"({"text":"a","lastUsed":true})") << "lastUsed";
        QTest::newRow("pin as 1") << QByteArray(R"({"text":"a","isPinned":1})") << "isPinned";
        QTest::newRow("app as number") << QByteArray(R"({"text":"a","appName":3})") << "appName";
    }

    void wrongValuesAreErrors()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, key);
        const auto item = readMemoryItem(Json::parse(json.toStdString()), readingMoment);
        QVERIFY(!item);
        QCOMPARE(item.error().key, key);
        QVERIFY(item.error().message().contains(key));
    }

    void readingCleansNothing()
    {
        // Reading reports what is stored even if it looks odd: 700 characters of text, an empty
        // app name and −3 uses come through unchanged, and the unknown key "extra" is ignored.
        const QString longText(700, u'x');
        const Json object = {{"text", longText.toStdString()}, {"appName", ""},
            {"id", "6f9619ff-8b86-d011-b42d-00c04fc964ff"}, {"extra", 1}, {"uses", -3}};
        const auto item = readMemoryItem(object, readingMoment);
        QVERIFY(item);
        QCOMPARE(item->text, longText);
        // The empty name is still a value, unlike the nullopt that an absent key gives.
        QCOMPARE(item->appName, QString());
        QCOMPARE(item->uses, -3);
        QCOMPARE(item->id, QUuid::fromString(QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF")));
    }

    void writingLeavesOutAbsentOptionals()
    {
        MemoryItem item = fullItem();
        // Only the two empty optionals lose their keys. The false and the 0 set next equal the
        // reading defaults, but they are written all the same.
        item.appName.reset();
        item.lastUsed.reset();
        item.isPinned = false;
        item.uses = 0;
        const Json object = writeMemoryItem(item);
        QVERIFY(!object.contains("appName"));
        QVERIFY(!object.contains("lastUsed"));
        QVERIFY(object["isPinned"] == Json(false));
        QVERIFY(object["uses"].is_number_integer());
        QCOMPARE(object["uses"].get<int>(), 0);
        // Ids are written in upper case without braces; reading accepts lower case as well.
        QCOMPARE(
            QString::fromStdString(object["id"].get<std::string>()), item.id.toString(QUuid::WithoutBraces).toUpper());
    }

    void writtenItemReadsBackEqual()
    {
        const MemoryItem item = fullItem();
        // Goes through text instead of handing the object straight back, so that the number
        // formatting of the dates is tested too.
        const std::string text = writeMemoryItem(item).dump();
        const auto read = readMemoryItem(Json::parse(text), readingMoment);
        QVERIFY(read);
        QCOMPARE(*read, item);
        QCOMPARE(qHash(*read), qHash(item));
    }

    // Stored dates are seconds since the start of 2001 in UTC: 86400.5 is one day and half a
    // second, so 2 January at 00:00:00.500. Infinity has no date and gives nullopt.
    void datesCountFrom2001()
    {
        const Json object = {{"text", "a"}, {"created", 0}, {"lastUsed", 86400.5}};
        const auto item = readMemoryItem(object, readingMoment);
        QCOMPARE(item->created, QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC));
        QCOMPARE(*item->lastUsed, QDateTime(QDate(2001, 1, 2), QTime(0, 0, 0, 500), Qt::UTC));
        QCOMPARE(dateFromStoredSeconds(std::numeric_limits<double>::infinity()), std::nullopt);
    }

    // Equality looks beyond the id: the two share it and differ only in the use count, 42 against
    // 43.
    void itemsDifferingInUsesDiffer()
    {
        MemoryItem changed = fullItem();
        const MemoryItem original = changed;
        changed.uses += 1;
        QVERIFY(changed != original);
    }
};

QTEST_GUILESS_MAIN(TestMemoryItem)
#include "test_memory_item.moc"
