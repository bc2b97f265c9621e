// The texts that sum up a finished rewrite: its duration, word counts and memory count.

#include "model/ResultTexts.h"

#include <QLocale>
#include <QTest>

using namespace scrivlet;

// Most slots run over a table of rows; the locale check stands alone because it changes a setting
// of the whole process.
class TestResultTexts : public QObject
{
    Q_OBJECT

private slots:
    void durations_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0.0 << "0.0 s";
        // Below ten seconds the text has one decimal, rounded: 1.26 gives 1.3.
        QTest::newRow("one decimal below ten") << 1.26 << "1.3 s";
        // 9.96 is below ten, so it gets one decimal and then rounds up to "10.0 s". Rounding
        // before choosing the format would give "10 s".
        QTest::newRow("format chosen on the unrounded value") << 9.96 << "10.0 s";
        QTest::newRow("whole seconds from ten on") << 10.2 << "10 s";
        // 6.25 is exact in binary, so it is a true tie, and it goes to the even digit: 6.2, not
        // 6.3.
        QTest::newRow("halves round as C rounds them") << 6.25 << "6.2 s";
        QTest::newRow("long run") << 125.7 << "126 s";
    }

    void durations()
    {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        QCOMPARE(durationText(seconds), text);
    }

    void durationsAreWrittenTheSameInEveryLocale()
    {
        // German writes a decimal comma, so a text that followed the default locale would read
        // "1,5 s".
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        QCOMPARE(durationText(1.5), QStringLiteral("1.5 s"));
        // The default locale belongs to the process, and the slots that run afterwards would
        // otherwise inherit the German one.
        QLocale::setDefault(QLocale::c());
    }

    void words_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("count");
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("blank") << " \n\t " << 0;
        QTest::newRow("outer and inner white space") << "  Ship it\n\nby  Friday.\t" << 4;
        // Words are runs between white space, so the dash standing alone counts: "well", "—",
        // "it’s", "done!".
        QTest::newRow("punctuation belongs to its word") << "well — it’s done!" << 4;
        QTest::newRow("no-break space separates") << QString("a\u00A0b") << 2;
    }

    void words()
    {
        QFETCH(QString, text);
        QFETCH(int, count);
        QCOMPARE(countWords(text), count);
    }

    void memoryCounts_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("text");
        // Only exactly one takes the singular; zero is written like the larger counts.
        QTest::newRow("none") << 0 << "0 memories";
        QTest::newRow("one") << 1 << "1 memory";
        QTest::newRow("two") << 2 << "2 memories";
    }

    void memoryCounts()
    {
        QFETCH(int, count);
        QFETCH(QString, text);
        QCOMPARE(memoryCountText(count), text);
    }
};

QTEST_GUILESS_MAIN(TestResultTexts)
#include "test_result_texts.moc"
