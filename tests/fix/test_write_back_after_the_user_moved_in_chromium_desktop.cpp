// What a fix puts back when the user went on working while the model wrote, in Chromium's text
// area: without its renderer's accessibility (read and written by copying) and with it (read and
// selected over the bus, where the browser makes a selection a moment after it was asked for,
// and tells what its page showed last).
#include "fix/MovedMeanwhile.h"

using namespace scrivlet;
using namespace scrivlet::test;

Q_DECLARE_METATYPE(scrivlet::test::MovedRow)

class TestWriteBackAfterTheUserMovedInChromium : public QObject
{
    Q_OBJECT

private:
    MovedMeanwhile m_moved;
    std::unique_ptr<BrowserEditor> m_copied;
    std::unique_ptr<BrowserEditor> m_onTheBus;

    Editor& editor(const QString& app) { return app == u"Chromium" ? *m_copied : *m_onTheBus; }

private slots:
    void initTestCase()
    {
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("chromium")).isEmpty(),
            "Chromium is not installed (scripts/setup.sh installs it)");
        QVERIFY(switchAccessibilityOn(generousTimeout));
        const QString folder = m_moved.scene.folder.path();
        m_copied = std::make_unique<BrowserEditor>(folder + QStringLiteral("/chromium"), Browser::Chromium);
        m_onTheBus = std::make_unique<BrowserEditor>(
            folder + QStringLiteral("/chromium-on-the-bus"), Browser::ChromiumOnTheBus);
        QVERIFY(m_moved.start());
    }

    // A row that failed half-way leaves no preview or run behind for the next.
    void cleanup() { m_moved.scene.cleanUp(); }

    void cleanupTestCase() { m_moved.stop(); }

    void onlyTheCapturedTextIsReplaced_data()
    {
        QTest::addColumn<QString>("app");
        QTest::addColumn<MovedRow>("row");
        for (const char* app : {"Chromium", "Chromium on the bus"}) {
            for (const MovedRow& row : movedRows(app == QByteArrayView("Chromium")))
                QTest::addRow("%s, %s", app, qPrintable(row.name)) << app << row;
        }
        // The click reaches the page after the browser last told the bus of it: the captured
        // line is selected afresh right before the paste, and the page handles that after the
        // click.
        QTest::newRow("Chromium on the bus, a click while the page is busy")
            << QStringLiteral("Chromium on the bus")
            << MovedRow {QStringLiteral("a click while the page is busy"), moves::clickWhileThePageIsBusy, false, true};
    }

    void onlyTheCapturedTextIsReplaced()
    {
        QFETCH(QString, app);
        QFETCH(MovedRow, row);
        m_moved.fix(app, editor(app), row.move, row.preview, row.replaced);
    }
};

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    TestWriteBackAfterTheUserMovedInChromium test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_write_back_after_the_user_moved_in_chromium_desktop.moc"
