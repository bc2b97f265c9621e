/*
 * Feeds sample texts to the language detector and checks the code and probability it reports, or
 * that it reports nothing. Qt Test runs a test method once for each row its _data partner adds, so
 * a new case only needs a new row. Real sentences go through LanguageDetector::standard(), while
 * texts short of letters go straight to Cld2LanguageDetector.
 */
#include "platform/linux/Cld2LanguageDetector.h"

#include <QTest>

using namespace scrivlet;

class TestLanguageDetector : public QObject
{
    Q_OBJECT

private slots:
    void namesTheLanguageOfRealText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("code");
        QTest::newRow("German") << "Guten Morgen, wie geht es dir heute? Ich hoffe, alles ist gut."
                                << "de";
        QTest::newRow("French") << "Bonjour à tous, comment allez-vous aujourd’hui ?"
                                << "fr";
        QTest::newRow("misspelt English") << "their going to the meting tmrw, i will bring the the slides"
                                          << "en";
        QTest::newRow("Japanese") << "今日はいい天気ですね。散歩に行きましょう。"
                                  << "ja";
        QTest::newRow("Russian") << "Это тестовое предложение на русском языке."
                                 << "ru";
        // ISO 639 once listed Hebrew as "iw"; a detector that still reports that code fails this
        // row.
        QTest::newRow("Hebrew under its current code") << "שלום לכולם, מה שלומכם היום?"
                                                       << "he";
    }

    void namesTheLanguageOfRealText()
    {
        QFETCH(QString, text);
        QFETCH(QString, code);
        const std::optional<LanguageGuess> guess = LanguageDetector::standard().dominantLanguage(text);
        // QVERIFY leaves the method on failure, so the lines below never dereference an empty
        // guess.
        QVERIFY(guess.has_value());
        QCOMPARE(guess->code, code);
        // The probability is a fraction: 1.0 passes, exactly 0.6 does not.
        QVERIFY(guess->probability > 0.6 && guess->probability <= 1.0);
    }

    // CLD2's plain answer for these is English.
    void noAnswerWithoutEnoughLetters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "";
        QTest::newRow("blank") << " \n\t ";
        QTest::newRow("numbers") << "12345 678 90 2024";
        QTest::newRow("punctuation and emoji") << ":) !!! ??? 👍👍";
        QTest::newRow("two words") << "Hello there";
    }

    void noAnswerWithoutEnoughLetters()
    {
        QFETCH(QString, text);
        QCOMPARE(Cld2LanguageDetector().dominantLanguage(text), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TestLanguageDetector)
#include "test_language_detector.moc"
