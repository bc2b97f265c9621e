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

    // The page selected a word that the browser has not told the bus of yet (the bus still shows
    // the caret): the captured range selected then takes the word's place. Added beside it, the
    // paste would write over both, and the user's word would be gone.
    void aRangeSelectedBeforeThePageToldOfItsOwnTakesItsPlace()
    {
        const QString text = QStringLiteral("first line\nsecond line you");
        QVERIFY(m_firefox->prepare(text, 5, 5));
        const AccessibleElementPointer field = Desktop::system().accessibility.focusedElement();
        QVERIFY(field);
        const qsizetype keysBefore = m_firefox->keys().size();
        pressKeys(QStringLiteral("F2"));
        QVERIFY2(
            QTest::qWaitFor([&] { return m_firefox->keys().mid(keysBefore) == QStringList {QStringLiteral("f2")}; },
                generousTimeout),
            qPrintable(QStringLiteral("the page did not tell of F2: ") + m_firefox->keys().join(QLatin1Char(' '))));
        QVERIFY(field->setSelectedRange(TextRange {0, 10}));
        QTRY_COMPARE_WITH_TIMEOUT(m_firefox->selection(), std::optional(EditorSelection {0, 10}), generousTimeout);
        pressKeys(QStringLiteral("x"));
        const QString wanted = QStringLiteral("x\nsecond line you");
        QVERIFY2(QTest::qWaitFor([&] { return m_firefox->read() == wanted; }, generousTimeout),
            qPrintable(QStringLiteral("the typed x went over more than the selected range: ") + m_firefox->shown()));
    }
};

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    TestWriteBackAfterTheUserMovedInFirefox test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_write_back_after_the_user_moved_in_firefox_desktop.moc"
