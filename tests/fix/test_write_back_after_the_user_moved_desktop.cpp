// What a fix puts back when the user went on working while the model wrote, in the toolkits'
// own fields: Tk, read by copying; Qt and GTK, read over the accessibility bus. The browsers have
// programs of their own (…_in_chromium_desktop, …_in_firefox_desktop).
#include "fix/MovedMeanwhile.h"

using namespace scrivlet;
using namespace scrivlet::test;

Q_DECLARE_METATYPE(scrivlet::test::MovedRow)

class TestWriteBackAfterTheUserMoved : public QObject
{
    Q_OBJECT

private:
    EditorApps m_apps;
    MovedMeanwhile m_moved;

private slots:
    void initTestCase()
    {
        QVERIFY(m_apps.start(m_moved.scene.folder.path(), false));
        QVERIFY(m_moved.start());
    }

    // A row that failed half-way leaves no preview or run behind for the next.
    void cleanup() { m_moved.scene.cleanUp(); }

    void cleanupTestCase() { m_moved.stop(); }

    void onlyTheCapturedTextIsReplaced_data()
    {
        QTest::addColumn<QString>("app");
        QTest::addColumn<MovedRow>("row");
        for (const char* app : {"Tk", "Qt", "GTK"}) {
            // Tk lets its selection go when another app takes the primary selection.
            const bool tk = app == QByteArrayView("Tk");
            for (const MovedRow& row : movedRows(tk, !tk))
                QTest::addRow("%s, %s", app, qPrintable(row.name)) << app << row;
        }
    }

    void onlyTheCapturedTextIsReplaced()
    {
        QFETCH(QString, app);
        QFETCH(MovedRow, row);
        m_moved.fix(app, m_apps.editor(app), row.move, row.preview, row.replaced);
    }
};

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    TestWriteBackAfterTheUserMoved test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_write_back_after_the_user_moved_desktop.moc"
