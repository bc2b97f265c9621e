/*
 * Checks how language codes and detected languages become English names. englishLanguageName is
 * tested on codes alone, while detectLanguageName runs with a fake detector whose answer comes
 * from the table row, so the length and probability limits can be tried without real detection. A
 * last test calls the overload without a detector on a German sentence and on plain digits. In the
 * tables an empty optional stands for no name.
 */
#include "model/LanguageName.h"
#include "platform/fake/FakeLanguageDetector.h"

#include <QTest>

using namespace scrivlet;

class TestLanguageName : public QObject
{
    Q_OBJECT

private slots:
    void englishNames_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<std::optional<QString>>("name");
        QTest::newRow("de") << "de" << std::optional<QString>("German");
        QTest::newRow("es") << "es" << std::optional<QString>("Spanish");
        QTest::newRow("he") << "he" << std::optional<QString>("Hebrew");
        // Only the language part counts: zh-Hant gets the name of zh.
        QTest::newRow("script subtag") << "zh-Hant" << std::optional<QString>("Chinese");
        QTest::newRow("non-ASCII name") << "mi" << std::optional<QString>("Māori");
        QTest::newRow("unknown code") << "xx" << std::optional<QString>();
        QTest::newRow("empty") << "" << std::optional<QString>();
    }

    void englishNames()
    {
        QFETCH(QString, code);
        QFETCH(std::optional<QString>, name);
        QCOMPARE(englishLanguageName(code), name);
    }

    void detectedNames_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<LanguageGuess>>("guess");
        QTest::addColumn<std::optional<QString>>("name");
        const QString twelve = QStringLiteral("Hallo, Welt!");
        QTest::newRow("sure enough") << twelve << std::optional(LanguageGuess {"de", 0.61})
                                     << std::optional<QString>("German");
        // The limit is strict: 0.61 above gives a name, 0.6 does not.
        QTest::newRow("probability 0.6 is not enough")
            << twelve << std::optional(LanguageGuess {"de", 0.6}) << std::optional<QString>();
        QTest::newRow("no answer") << twelve << std::optional<LanguageGuess>() << std::optional<QString>();
        QTest::newRow("code without a name")
            << twelve << std::optional(LanguageGuess {"xx-Latn", 0.9}) << std::optional<QString>();
        // One character short of twelve, so even probability 1.0 gives no name.
        QTest::newRow("11 characters") << "Hallo Welt!" << std::optional(LanguageGuess {"de", 1.0})
                                       << std::optional<QString>();
        // The e and the combining accent are two code units but one grapheme: 13 units, 12
        // graphemes, just long enough.
        QTest::newRow("12 characters counted as graphemes")
            << "Cafe\u0301 au lait" << std::optional(LanguageGuess {"fr", 0.9}) << std::optional<QString>("French");
        QTest::newRow("11 graphemes in 12 code units")
            << "Cafe\u0301 o lait" << std::optional(LanguageGuess {"fr", 0.9}) << std::optional<QString>();
    }

    void detectedNames()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<LanguageGuess>, guess);
        QFETCH(std::optional<QString>, name);
        FakeLanguageDetector detector;
        detector.answer = guess;
        QCOMPARE(detectLanguageName(text, detector), name);
    }

    void detectsWithTheSystemDetector()
    {
        QCOMPARE(detectLanguageName(QStringLiteral("Guten Morgen, wie geht es dir heute?")),
            std::optional<QString>("German"));
        // At 17 characters this is past the length limit, so the length is not what leaves it
        // without a name.
        QCOMPARE(detectLanguageName(QStringLiteral("12345 678 90 2024")), std::optional<QString>());
    }
};

QTEST_GUILESS_MAIN(TestLanguageName)
#include "test_language_name.moc"
