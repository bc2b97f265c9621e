/*
 * Checks the text helpers that work on characters as a reader sees them, not on UTF-16 units. The
 * cases cover counting and cutting by grapheme cluster, sorting a character into classes, folding
 * away accents, case or width, and comparing text whose accents are composed differently. The
 * helpers are static and keep nothing between calls here, so the tests can run in any order.
 */
#include "core/UnicodeText.h"

#include <QTest>

using namespace scrivlet;

class TestUnicodeText : public QObject
{
    Q_OBJECT

private slots:
    // The text is 15 UTF-16 units long (2 + 4 + 8 + 1) but 4 characters, so cutting by units could
    // split the flag or the family.
    void charactersAreGraphemeClusters()
    {
        // e + combining acute, a flag of two regional indicators, a family joined by ZWJ
        const QString text = QStringLiteral("e\u0301🇩🇪👨‍👩‍👧x");
        QCOMPARE(UnicodeText::characterCount(text), 4);
        QCOMPARE(UnicodeText::characters(text).value(0), QStringLiteral("e\u0301"));
        QCOMPARE(UnicodeText::leftCharacters(text, 2), QStringLiteral("e\u0301🇩🇪"));
        // Asking for more characters than there are gives the whole text.
        QCOMPARE(UnicodeText::leftCharacters(text, 10), text);
        QCOMPARE(UnicodeText::leftCharacters(text, 0), QString());
    }

    void classes_data()
    {
        QTest::addColumn<QString>("character");
        QTest::addColumn<bool>("alphabetic");
        QTest::addColumn<bool>("numeric");
        QTest::addColumn<bool>("whiteSpace");
        QTest::addColumn<bool>("punctuation");
        QTest::newRow("latin letter") << "é" << true << false << false << false;
        QTest::newRow("CJK ideograph") << "漢" << true << false << false << false;
        QTest::newRow("digit") << "7" << false << true << false << false;
        // Numeric is wider than the decimal digits: a fraction counts too.
        QTest::newRow("vulgar fraction") << "½" << false << true << false << false;
        QTest::newRow("no-break space") << "\u00a0" << false << false << true << false;
        QTest::newRow("line feed") << "\n" << false << false << true << false;
        QTest::newRow("right quote") << "’" << false << false << false << true;
        QTest::newRow("hyphen") << "-" << false << false << false << true;
        // Unicode files the dollar sign under currency symbols, not punctuation, so it belongs to
        // none of the four classes.
        QTest::newRow("dollar is a symbol") << "$" << false << false << false << false;
        QTest::newRow("emoji") << "😀" << false << false << false << false;
    }

    void classes()
    {
        QFETCH(QString, character);
        QFETCH(bool, alphabetic);
        QFETCH(bool, numeric);
        QFETCH(bool, whiteSpace);
        QFETCH(bool, punctuation);
        QCOMPARE(UnicodeText::isAlphabetic(character), alphabetic);
        QCOMPARE(UnicodeText::isNumeric(character), numeric);
        QCOMPARE(UnicodeText::isWhiteSpace(character), whiteSpace);
        QCOMPARE(UnicodeText::isPunctuation(character), punctuation);
    }

    // Each fold changes one thing: removing accents keeps the capital C, and folding case keeps
    // the é. Folding case can also lengthen the text, as ß becomes ss.
    void folding()
    {
        QCOMPARE(
            UnicodeText::foldDiacritics(QStringLiteral("naïve Crème brûlée")), QStringLiteral("naive Creme brulee"));
        QCOMPARE(UnicodeText::foldCase(QStringLiteral("Straße ÉCOLE")), QStringLiteral("strasse école"));
        // Width folding goes both ways: wide Latin letters and digits become narrow, the narrow
        // katakana becomes wide.
        QCOMPARE(UnicodeText::foldWidth(QStringLiteral("Ａｂｃ１２ｶ")), QStringLiteral("Abc12カ"));
        QCOMPARE(UnicodeText::foldWidth(QStringLiteral("plain ü")), QStringLiteral("plain ü"));
    }

    // A plain QString comparison would tell é as one code point from e followed by U+0301;
    // canonical equality does not, but it still tells e from é.
    void equality()
    {
        QVERIFY(UnicodeText::canonicallyEqual(QStringLiteral("caf\u00e9"), QStringLiteral("cafe\u0301")));
        QVERIFY(!UnicodeText::canonicallyEqual(QStringLiteral("cafe"), QStringLiteral("café")));
        QVERIFY(UnicodeText::equalIgnoringCase(QStringLiteral("CAFE\u0301"), QStringLiteral("caf\u00e9")));
        QCOMPARE(UnicodeText::trimmedWhiteSpace(QStringLiteral("\u00a0\n  text  \t\n")), QStringLiteral("text"));
    }
};

QTEST_GUILESS_MAIN(TestUnicodeText)
#include "test_unicode_text.moc"
