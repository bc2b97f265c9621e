// The words under a downloading or paused model, and its bar.

#include "settings/models/DownloadProgressText.h"

#include <QTest>

using namespace scrivlet;

Q_DECLARE_METATYPE(std::optional<double>)

class TestDownloadProgressText : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void downloading_data()
    {
        QTest::addColumn<qint64>("received");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<double>("speed");
        QTest::addColumn<QString>("text");
        QTest::newRow("no speed measured yet: the two counts")
            << qint64(120'000'000) << qint64(2'000'000'000) << 0.0 << "120.0 MB of 2.0 GB";
        QTest::newRow("seconds alone up to a minute")
            << qint64(1'000'000'000) << qint64(1'060'000'000) << 1'000'000.0 << "1.0 GB of 1.1 GB · 60s left";
        QTest::newRow("minutes above a minute")
            << qint64(0) << qint64(61'000'000) << 1'000'000.0 << "0 bytes of 61.0 MB · 1m left";
        QTest::newRow("an hour is minutes alone")
            << qint64(0) << qint64(3'600'000'000) << 1'000'000.0 << "0 bytes of 3.6 GB · 60m left";
        QTest::newRow("hours and minutes above an hour")
            << qint64(0) << qint64(3'900'000'000) << 1'000'000.0 << "0 bytes of 3.9 GB · 1h 5m left";
        QTest::newRow("whole hours") << qint64(0) << qint64(7'200'001) << 1000.0 << "0 bytes of 7.2 MB · 2h left";
        QTest::newRow("no total told: what arrived alone") << qint64(5'500'000) << qint64(0) << 1'000'000.0 << "5.5 MB";
        QTest::newRow("past the total: what arrived alone")
            << qint64(2'500'000) << qint64(2'000'000) << 1'000'000.0 << "2.5 MB";
        QTest::newRow("complete") << qint64(2'000'000) << qint64(2'000'000) << 1'000'000.0
                                  << "2.0 MB of 2.0 MB · 0s left";
    }

    void downloading()
    {
        QFETCH(qint64, received);
        QFETCH(qint64, total);
        QFETCH(double, speed);
        QFETCH(QString, text);
        QCOMPARE(DownloadProgressText::downloading(received, total, speed), text);
    }

    void paused_data()
    {
        QTest::addColumn<qint64>("received");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<QString>("text");
        QTest::newRow("both counts") << qint64(734'003'200) << qint64(2'019'377'696) << "Paused · 734.0 MB of 2.0 GB";
        QTest::newRow("no total") << qint64(734'003'200) << qint64(0) << "Paused · 734.0 MB";
        QTest::newRow("past the total") << qint64(3'000) << qint64(2'000) << "Paused · 3.0 kB";
    }

    void paused()
    {
        QFETCH(qint64, received);
        QFETCH(qint64, total);
        QFETCH(QString, text);
        QCOMPARE(DownloadProgressText::paused(received, total), text);
    }

    void fraction_data()
    {
        QTest::addColumn<qint64>("received");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<std::optional<double>>("fraction");
        QTest::newRow("a quarter") << qint64(25) << qint64(100) << std::optional<double>(0.25);
        QTest::newRow("nothing yet") << qint64(0) << qint64(100) << std::optional<double>(0.0);
        QTest::newRow("total unknown: busy") << qint64(10) << qint64(0) << std::optional<double>();
        QTest::newRow("past the total: busy") << qint64(101) << qint64(100) << std::optional<double>();
    }

    void fraction()
    {
        QFETCH(qint64, received);
        QFETCH(qint64, total);
        QFETCH(std::optional<double>, fraction);
        QCOMPARE(DownloadProgressText::fraction(received, total), fraction);
    }
};

QTEST_GUILESS_MAIN(TestDownloadProgressText)
#include "test_download_progress_text.moc"
