/*
 * Pins the JSON form of the engine choice: an object with one key out of local, apple and
 * provider, whose value holds the details. Valid texts are parsed, compared with a choice built in
 * code and sent through toJson() and back. Invalid ones must give an error, and its description
 * tells a wrong number of keys from bad contents. The last test covers equality and hashing.
 */
#include "model/EngineChoice.h"

#include <QTest>

using namespace scrivlet;

class TestEngineChoice : public QObject
{
    Q_OBJECT

private slots:
    void writesTheThreeShapes()
    {
        QCOMPARE(
            EngineChoice::local(QStringLiteral("qwen-1.5b")).toJson().dump(), R"({"local":{"modelID":"qwen-1.5b"}})");
        QCOMPARE(EngineChoice::onDevice().toJson().dump(), R"({"apple":{}})");
        // An empty model is written as an empty string; the member is not left out, and
        // reads_data() expects the same text to be accepted.
        QCOMPARE(EngineChoice::provider(QStringLiteral("openai"), QString()).toJson().dump(),
            R"({"provider":{"providerID":"openai","model":""}})");
    }

    void reads_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<EngineChoice>("choice");
        QTest::newRow("local") << R"({"local":{"modelID":"m"}})" << EngineChoice::local("m");
        QTest::newRow("apple with empty object") << R"({"apple":{}})" << EngineChoice::onDevice();
        QTest::newRow("apple with contents") << R"({"apple":{"x":1}})" << EngineChoice::onDevice();
        // Unknown members are ignored at both levels: "size" inside the case, and "note" beside
        // it, which does not count as a second key.
        QTest::newRow("other members do not count")
            << R"({"local":{"modelID":"m","size":3},"note":true})" << EngineChoice::local("m");
        QTest::newRow("provider with empty model")
            << R"({"provider":{"model":"","providerID":"p"}})" << EngineChoice::provider("p", "");
    }

    void reads()
    {
        QFETCH(QString, text);
        QFETCH(EngineChoice, choice);
        const auto read = EngineChoice::fromJson(OrderedJson::parse(text.toStdString()));
        QVERIFY(read);
        QCOMPARE(*read, choice);
        // Writing the choice and reading it again must give an equal value, whatever extra members
        // the input text had.
        QCOMPARE(*EngineChoice::fromJson(choice.toJson()), choice);
    }

    void failures_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("wrongCount");
        QTest::newRow("empty object") << "{}" << true;
        QTest::newRow("two cases") << R"({"local":{"modelID":"m"},"apple":{}})" << true;
        // "remote" is not a known case, so the count is zero and not one, and the error is the
        // same as for an empty object.
        QTest::newRow("only other members") << R"({"remote":{}})" << true;
        QTest::newRow("apple as boolean") << R"({"apple":true})" << false;
        QTest::newRow("provider without model") << R"({"provider":{"providerID":"p"}})" << false;
        QTest::newRow("modelID as number") << R"({"local":{"modelID":3}})" << false;
        QTest::newRow("not an object") << R"("apple")" << false;
    }

    void failures()
    {
        QFETCH(QString, text);
        QFETCH(bool, wrongCount);
        const auto read = EngineChoice::fromJson(OrderedJson::parse(text.toStdString()));
        QVERIFY(!read);
        // Compared with the flag, not just required: rows with false must fail with some other
        // description than the one about the count.
        QCOMPARE(read.error().description == QStringLiteral("Invalid number of keys found, expected one."), wrongCount);
    }

    void equalityAndHash()
    {
        QVERIFY(EngineChoice::provider("p", "a") != EngineChoice::provider("p", "b"));
        QVERIFY(EngineChoice::local("m") == EngineChoice::local("m"));
        QCOMPARE(qHash(EngineChoice::local("m")), qHash(EngineChoice::local("m")));
        // The same string in another case is another choice.
        QVERIFY(EngineChoice::local("m") != EngineChoice::provider("m", ""));
        // Both hold the string "x", so the kind of choice has to enter the hash as well as the
        // comparison.
        QVERIFY(qHash(EngineChoice::local("x")) != qHash(EngineChoice::provider("x", "")));
    }
};

QTEST_GUILESS_MAIN(TestEngineChoice)
#include "test_engine_choice.moc"
