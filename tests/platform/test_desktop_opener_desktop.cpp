// The desktop opener on a private session bus: files are shown through a file manager of the
// test's own (FileManager1), and their folders are opened when no file manager answers. What
// QDesktopServices would start is caught by URL handlers of the test.
#include "platform/DesktopOpener.h"
#include "platform/linux/FreedesktopOpener.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDesktopServices>
#include <QDir>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace scrivlet;

namespace {

const QString fileManagerName = QStringLiteral("org.freedesktop.FileManager1");
const QString fileManagerPath = QStringLiteral("/org/freedesktop/FileManager1");
// A named connection is separate from the process's default session bus connection, so the test's
// file manager is a bus client of its own, with its own unique name.
const QString fileManagerConnection = QStringLiteral("test-file-manager");

// What a file manager of ours was asked to show.
class ShownItems : public QObject
{
    Q_OBJECT

public:
    // One list of URIs for each ShowItems call, so a test can tell one call with two files from
    // two calls with one.
    QList<QStringList> calls;

signals:
    void shown();
};

// Puts ShowItems on the bus under the interface named in the class info. The adaptor is a child of
// the ShownItems it reports to, which therefore deletes it and outlives its raw pointer.
class FileManagerAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    explicit FileManagerAdaptor(ShownItems* items)
        : QDBusAbstractAdaptor(items)
        , m_items(items)
    { }

public slots:
    // The slot's name and argument types form the D-Bus method's signature, a string array and a
    // string, so renaming or retyping it would break the match with a caller.
    void ShowItems(const QStringList& uris, const QString& startupId)
    {
        Q_UNUSED(startupId);
        // Recorded before the signal, so whoever wakes on shown() finds the call in the list.
        m_items->calls.append(uris);
        emit m_items->shown();
    }

private:
    ShownItems* m_items;
};

// Owns the file manager's name on a connection of its own while it lives.
class FileManagerOnTheBus
{
public:
    explicit FileManagerOnTheBus(ShownItems& items)
        : m_connection(QDBusConnection::connectToBus(QDBusConnection::SessionBus, fileManagerConnection))
    {
        // The object is exported before the name is claimed, so a caller that sees the name also
        // finds the object. ExportAdaptors publishes the adaptor's slots, not those of the items
        // object.
        m_connection.registerObject(fileManagerPath, &items, QDBusConnection::ExportAdaptors);
        // False when the name could not be claimed, for instance without a session bus; tests
        // check registered() before relying on it.
        m_registered = m_connection.registerService(fileManagerName);
    }
    ~FileManagerOnTheBus()
    {
        m_connection.unregisterService(fileManagerName);
        m_connection.unregisterObject(fileManagerPath);
        QDBusConnection::disconnectFromBus(fileManagerConnection);
    }
    bool registered() const { return m_registered; }

private:
    QDBusConnection m_connection;
    bool m_registered = false;
};

// Stands in for the desktop's handlers of a URL scheme.
class OpenedUrls : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> urls;

public slots:
    // QDesktopServices calls this slot by its name, given as the string "open" in init, so a
    // rename here would not be caught by the compiler.
    void open(const QUrl& url) { urls.append(url); }
};

} // namespace

class TestDesktopOpener : public QObject
{
    Q_OBJECT

private slots:
    // m_opened lives as long as the test object, so it is emptied before each test. Handlers are
    // process-wide and catch links before a real browser or file manager would start.
    void init()
    {
        m_opened.urls.clear();
        for (const char* scheme : {"file", "https", "http"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &m_opened, "open");
    }

    void cleanup()
    {
        for (const char* scheme : {"file", "https", "http"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }

    void linksGoToTheirHandler()
    {
        FreedesktopOpener opener;
        QVERIFY(opener.openUrl(QUrl(QStringLiteral("https://example.org/a?b=c"))));
        // An empty URL is refused and must not reach the handler; the list below still holds just
        // the first link.
        QVERIFY(!opener.openUrl(QUrl()));
        QCOMPARE(m_opened.urls, QList<QUrl>({QUrl(QStringLiteral("https://example.org/a?b=c"))}));
    }

    void aFolderOpensAsALocalFileLink()
    {
        QTemporaryDir folder;
        FreedesktopOpener opener;
        QVERIFY(opener.openFolder(folder.path()));
        QVERIFY(!opener.openFolder(QString()));
        QCOMPARE(m_opened.urls, QList<QUrl>({QUrl::fromLocalFile(folder.path())}));
    }

    void filesAreShownSelectedByTheFileManager()
    {
        ShownItems items;
        // The adaptor has to exist before the object is registered on the bus. As items is
        // declared before fileManager, it is destroyed after it, once the object is off the bus.
        new FileManagerAdaptor(&items);
        FileManagerOnTheBus fileManager(items);
        QVERIFY(fileManager.registered());
        // Created before revealFiles, so a call that arrives early is not missed.
        QSignalSpy shown(&items, &ShownItems::shown);

        QTemporaryDir folder;
        // The space and the # test the encoding: a bare # would start a URL fragment and cut the
        // file name short. Neither file is created, as only their URIs matter here.
        const QString first = folder.filePath(QStringLiteral("a model #1.gguf"));
        const QString second = folder.filePath(QStringLiteral("ünïcode.gguf"));
        FreedesktopOpener opener;
        opener.revealFiles({first, second});
        QVERIFY(shown.wait());
        QCOMPARE(items.calls.size(), 1);
        const QStringList uris = items.calls.first();
        QCOMPARE(uris.size(), 2);
        QCOMPARE(QUrl(uris[0]), QUrl::fromLocalFile(first));
        QCOMPARE(QUrl(uris[1]), QUrl::fromLocalFile(second));
        // QUrl also accepts a bare space when parsing, so the comparisons above would not notice
        // one. The raw text has to show it encoded.
        QVERIFY(uris[0].contains(QStringLiteral("%20")));
        // Leaves time for a folder to be opened as well, which must not happen once the file
        // manager has answered.
        QTest::qWait(100);
        QVERIFY(m_opened.urls.isEmpty());
    }

    void withoutAFileManagerTheirFoldersOpen()
    {
        QTemporaryDir folder;
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("inner")));
        FreedesktopOpener opener;
        // No file manager is registered in this test. Three files lie in two folders, and each
        // folder opens once, in the order first met: the outer one for a.gguf, then inner for
        // b.gguf, and nothing more for c.gguf.
        opener.revealFiles({folder.filePath(QStringLiteral("a.gguf")), folder.filePath(QStringLiteral("inner/b.gguf")),
            folder.filePath(QStringLiteral("c.gguf"))});
        QTRY_COMPARE(m_opened.urls,
            QList<QUrl>(
                {QUrl::fromLocalFile(folder.path()), QUrl::fromLocalFile(folder.filePath(QStringLiteral("inner")))}));
    }

private:
    OpenedUrls m_opened;
};

QTEST_MAIN(TestDesktopOpener)
#include "test_desktop_opener_desktop.moc"
