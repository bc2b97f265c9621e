// What a fix puts back when the user went on working while the model wrote, in Firefox's text
// area, read and selected over the bus: the browser makes a selection a moment after it was asked
// for, in its page's process, and tells what the page showed last.
#include "fix/MovedMeanwhile.h"

using namespace scrivlet;
using namespace scrivlet::test;

Q_DECLARE_METATYPE(scrivlet::test::MovedRow)

class TestWriteBackAfterTheUserMovedInFirefox : public QObject
{
    Q_OBJECT

private:
    MovedMeanwhile m_moved;
    std::unique_ptr<BrowserEditor> m_firefox;

private slots:
    void initTestCase()
    {
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("firefox-esr")).isEmpty(),
            "Firefox ESR is not installed (scripts/setup.sh installs it)");
        QVERIFY(switchAccessibilityOn(generousTimeout));
        m_firefox = std::make_unique<BrowserEditor>(
            m_moved.scene.folder.path() + QStringLiteral("/firefox"), Browser::Firefox);
        QVERIFY(m_moved.start());
    }

    // A row that failed half-way leaves no preview or run behind for the next.
    void cleanup() { m_moved.scene.cleanUp(); }

    void cleanupTestCase() { m_moved.stop(); }

    void onlyTheCapturedTextIsReplaced_data()
    {
        QTest::addColumn<MovedRow>("row");
        for (const MovedRow& row : movedRows(false))
            QTest::newRow(qPrintable(row.name)) << row;
        // The click reaches the page after the browser last told the bus of it: the captured
        // line is selected afresh right before the paste, and the page handles that after the
        // click.
        QTest::newRow("a click while the page is busy")
            << MovedRow {QStringLiteral("a click while the page is busy"), moves::clickWhileThePageIsBusy, false, true};
    }

    void onlyTheCapturedTextIsReplaced()
    {
        QFETCH(MovedRow, row);
        m_moved.fix(QStringLiteral("Firefox"), *m_firefox, row.move, row.preview, row.replaced);
    }
};

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    TestWriteBackAfterTheUserMovedInFirefox test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_write_back_after_the_user_moved_in_firefox_desktop.moc"
