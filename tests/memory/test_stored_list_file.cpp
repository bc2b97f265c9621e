// The list files are read one element at a time: the split into elements agrees with a whole-file
// JSON parse on arrays and refuses what is not one array, whatever the elements hold.
#include "memory/StoredListFile.h"

#include <QTest>

using namespace scrivlet;

class TestStoredListFile : public QObject
{
    Q_OBJECT

private slots:
    void elementsAreSplitAsAWholeParseReadsThem_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("isArray");
        QTest::newRow("empty array") << QByteArray("[]") << true;
        QTest::newRow("spaces around") << QByteArray(" \n[ \t]\r\n") << true;
        QTest::newRow("numbers") << QByteArray("[1,2, 3]") << true;
        QTest::newRow("objects") << QByteArray("[{\"a\":[1,{\"b\":\"}\"}]},{\"c\":null}]") << true;
        // Brackets, commas and an escaped quote inside strings belong to the text and must not end
        // an element or change the depth.
        QTest::newRow("brackets and commas in strings") << QByteArray("[\"a,]b\", \"[{\", \"\\\"],\"]") << true;
        // The two backslashes form one escaped backslash, so the quote after them closes the
        // string. Looking back at just one character would take the quote as escaped.
        QTest::newRow("an escaped backslash before a quote") << QByteArray("[\"a\\\\\", \"b\"]") << true;
        QTest::newRow("nested arrays") << QByteArray("[[1,[2]],[]]") << true;
        QTest::newRow("nothing") << QByteArray("") << false;
        QTest::newRow("an object") << QByteArray("{\"a\":1}") << false;
        QTest::newRow("unclosed") << QByteArray("[1,2") << false;
        QTest::newRow("trailing comma") << QByteArray("[1,]") << false;
        QTest::newRow("leading comma") << QByteArray("[,1]") << false;
        QTest::newRow("missing comma") << QByteArray("[1 2]") << false;
        QTest::newRow("text after the array") << QByteArray("[1] x") << false;
        QTest::newRow("two arrays") << QByteArray("[1][2]") << false;
        QTest::newRow("wrong closer") << QByteArray("[1}") << false;
        // Counting the depth alone is not enough: each closer has to fit its own opener.
        QTest::newRow("mismatched inside") << QByteArray("[[1}]") << false;
        QTest::newRow("unclosed string") << QByteArray("[\"a]") << false;
        // The brackets and quotes are in order here; the byte 0xff makes the string invalid, as it
        // never occurs in UTF-8.
        QTest::newRow("not UTF-8 in a string") << QByteArray("[\"\xff\"]") << false;
    }

    void elementsAreSplitAsAWholeParseReadsThem()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, isArray);
        // The last argument turns exceptions off, so bad input comes back as a discarded value.
        const nlohmann::json whole = nlohmann::json::parse(text.cbegin(), text.cend(), nullptr, false);
        // Tests the row itself against the JSON library before it is used to judge the split.
        QCOMPARE(!whole.is_discarded() && whole.is_array(), isArray);

        nlohmann::json split = nlohmann::json::array();
        // An element that does not parse makes the callback return false, and the whole read must
        // then report false. So a bad text may be refused by the splitter or by the callback.
        const bool read = forEachArrayElement(text, [&](QByteArrayView element) {
            nlohmann::json parsed = nlohmann::json::parse(element.cbegin(), element.cend(), nullptr, false);
            if (parsed.is_discarded())
                return false;
            split.push_back(std::move(parsed));
            return true;
        });
        QCOMPARE(read, isArray);
        // For a refused text, elements may have been added before the error, so the partial list
        // is not compared.
        if (isArray)
            QVERIFY(split == whole);
    }
};

QTEST_GUILESS_MAIN(TestStoredListFile)
#include "test_stored_list_file.moc"
