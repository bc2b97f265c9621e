// The user's clipboard held by real applications, and by owners that answer late, never, or quit
// halfway through an answer, while a fix reads the selection of a Tk app (never on the
// accessibility bus) by copying. Afterwards the clipboard offers the same formats with the same
// bytes as before; or, where they could not all be read, the capture was refused with its reason
// and the clipboard was never touched (no Ctrl+C reached the app).
#include "fix/TextBridgeScene.h"
#include "platform/TextTargetApp.h"
#include "platform/linux/X11SelectionReader.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QProcess>
#include <QTest>

using namespace scrivlet;
using namespace scrivlet::testing;

Q_DECLARE_METATYPE(std::optional<scrivlet::ClipboardReadFailure>)

namespace {

const QString sample = QStringLiteral("Fix teh text");

// What another program (xclip) reads from the clipboard in `format`; none when it cannot. The
// event loop runs meanwhile, so that this program can answer when it is the owner.
std::optional<QByteArray> readWithXclip(const QString& format)
{
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"),
        {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"),
            format});
    QDeadlineTimer deadline(30000);
    while (xclip.state() != QProcess::NotRunning && !deadline.hasExpired())
        QTest::qWait(5);
    if (xclip.state() != QProcess::NotRunning || xclip.exitCode() != 0)
        return std::nullopt;
    return xclip.readAllStandardOutput();
}

// Every format the clipboard's owner offers and gives, with its bytes, as another program reads
// them; the selection protocol's own targets and Qt's private image aside.
QMap<QString, QByteArray> offeredFormats()
{
    static const QStringList protocolTargets {QStringLiteral("TARGETS"), QStringLiteral("MULTIPLE"),
        QStringLiteral("TIMESTAMP"), QStringLiteral("SAVE_TARGETS"), QStringLiteral("application/x-qt-image")};
    QMap<QString, QByteArray> formats;
    const std::optional<QByteArray> listed = readWithXclip(QStringLiteral("TARGETS"));
    if (!listed)
        return formats;
    for (const QByteArray& name : listed->split('\n')) {
        const QString format = QString::fromUtf8(name.trimmed());
        if (format.isEmpty() || protocolTargets.contains(format))
            continue;
        if (const std::optional<QByteArray> data = readWithXclip(format))
            formats.insert(format, *data);
    }
    return formats;
}

// Plain ASCII text of about `size` bytes in lines, and the same as HTML.
QByteArray longText(qsizetype size)
{
    QByteArray text;
    for (int line = 0; text.size() < size; ++line)
        text += "Line " + QByteArray::number(line) + " of what the user copied, a long document.\n";
    return text;
}

QByteArray imageFile()
{
    QImage image(400, 300, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x % 256, y % 256, (x * y) % 256));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

class TestClipboardOwnersDesktop : public QObject
{
    Q_OBJECT

private:
    TextTargetApp m_tk;
    TextTargetApp m_qtOwner;
    TextTargetApp m_gtkOwner;
    QProcess m_owner;

    static CaptureResult capture()
    {
        CaptureResult result;
        captureInto(result, TextBridge::shared(), false);
        QDeadlineTimer deadline(60000);
        while (!result && !deadline.hasExpired())
            QTest::qWait(5);
        return result;
    }

    static xcb_window_t clipboardOwner() { return X11SelectionReader().owner("CLIPBOARD"); }

    // Gives the clipboard to the owner `name` names and waits until it holds it.
    bool takeClipboard(const QString& name)
    {
        Desktop::system().clipboard.clear();
        const xcb_window_t before = clipboardOwner();
        const QByteArray text = longText(420 * 1024);
        const QByteArray html = "<html><body><pre>" + text + "</pre></body></html>";
        if (name.startsWith(u"GTK")) {
            const bool offered = name.endsWith(u"image")
                ? m_gtkOwner.setClipboardImage(imageFile())
                : m_gtkOwner.setClipboard({{QStringLiteral("UTF8_STRING"), text}, {QStringLiteral("text/html"), html}});
            if (!offered)
                return false;
        } else if (name.startsWith(u"Qt")) {
            const bool offered = name.endsWith(u"image")
                ? m_qtOwner.setClipboardImage(imageFile())
                : m_qtOwner.setClipboard({{QStringLiteral("text/plain"), text}, {QStringLiteral("text/html"), html}});
            if (!offered)
                return false;
        } else {
            QStringList arguments {QStringLiteral("--text-size"), QStringLiteral("2000")};
            if (name == u"lists its formats after 1.5 s")
                arguments << QStringLiteral("--list-after") << QStringLiteral("1500");
            if (name == u"gives its text after 3 s")
                arguments << QStringLiteral("--data-after") << QStringLiteral("3000");
            if (name == u"never answers")
                arguments << QStringLiteral("--never");
            if (name == u"quits during a large answer")
                arguments
                    = {QStringLiteral("--text-size"), QStringLiteral("400000"), QStringLiteral("--quit-during-pieces")};
            m_owner.start(QStringLiteral(SCRIVLET_CLIPBOARD_OWNER), arguments);
            if (!m_owner.waitForReadyRead(30000) || !m_owner.readAll().startsWith("ready"))
                return false;
        }
        QDeadlineTimer deadline(30000);
        while (clipboardOwner() == before && !deadline.hasExpired())
            QTest::qWait(5);
        return clipboardOwner() != before;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(switchAccessibilityOn(30000));
        QVERIFY(m_tk.start(QStringLiteral(SCRIVLET_SYSTEM_PYTHON), {QStringLiteral(SCRIVLET_TK_TEXT_TARGET)}));
        QVERIFY(m_qtOwner.start(QStringLiteral(SCRIVLET_QT_TEXT_TARGET)));
        QVERIFY(m_gtkOwner.start(QStringLiteral("env"),
            {QStringLiteral("NO_AT_BRIDGE=1"), QStringLiteral(SCRIVLET_SYSTEM_PYTHON),
                QStringLiteral(SCRIVLET_GTK_TEXT_TARGET)}));
    }

    void cleanup()
    {
        if (m_owner.state() != QProcess::NotRunning) {
            m_owner.kill();
            m_owner.waitForFinished(10000);
        }
    }

    void theClipboardComesBackWholeOrIsNotTouched_data()
    {
        QTest::addColumn<QString>("owner");
        // Set when the capture is refused, for this reason.
        QTest::addColumn<std::optional<ClipboardReadFailure>>("refused");
        const std::optional<ClipboardReadFailure> kept;
        QTest::newRow("GTK 3, 420 KB of text with HTML") << QStringLiteral("GTK text") << kept;
        QTest::newRow("GTK 3, an image") << QStringLiteral("GTK image") << kept;
        QTest::newRow("Qt, 420 KB of text with HTML") << QStringLiteral("Qt text") << kept;
        QTest::newRow("Qt, an image") << QStringLiteral("Qt image") << kept;
        QTest::newRow("lists its formats after 1.5 s") << QStringLiteral("lists its formats after 1.5 s") << kept;
        QTest::newRow("gives its text after 3 s") << QStringLiteral("gives its text after 3 s") << kept;
        QTest::newRow("never answers") << QStringLiteral("never answers")
                                       << std::optional(ClipboardReadFailure::NoAnswer);
        QTest::newRow("quits during a large answer")
            << QStringLiteral("quits during a large answer") << std::optional(ClipboardReadFailure::OwnerGone);
    }

    void theClipboardComesBackWholeOrIsNotTouched()
    {
        QFETCH(QString, owner);
        QFETCH(std::optional<ClipboardReadFailure>, refused);
        QVERIFY(takeClipboard(owner));
        // Read before, by another program, where the owner answers it at all.
        const QMap<QString, QByteArray> before = refused ? QMap<QString, QByteArray>() : offeredFormats();
        QVERIFY(refused || before.size() >= 2);
        const xcb_window_t ownerWindow = clipboardOwner();
        QVERIFY(m_tk.set(QStringLiteral("line"), sample, 4, 7));

        const CaptureResult result = capture();
        QVERIFY(result);
        if (refused) {
            QVERIFY2(!result->hasValue(), "the capture went ahead");
            QCOMPARE(result->error(), CaptureError::clipboardUnreadable(*refused));
            // No Ctrl+C reached the app: the clipboard is still the owner's, or nobody's once it quit.
            const xcb_window_t expected
                = owner == u"quits during a large answer" ? xcb_window_t(XCB_WINDOW_NONE) : ownerWindow;
            QCOMPARE(clipboardOwner(), expected);
        } else {
            QVERIFY2(result->hasValue(), result->hasValue() ? "" : qPrintable(result->error().message()));
            QCOMPARE(result->value().text, QStringLiteral("teh"));
            const QMap<QString, QByteArray> after = offeredFormats();
            for (auto format = before.begin(); format != before.end(); ++format) {
                QVERIFY2(after.contains(format.key()), qPrintable(format.key() + QStringLiteral(" is gone")));
                QVERIFY2(
                    after.value(format.key()) == format.value(), qPrintable(format.key() + QStringLiteral(" changed")));
            }
        }
        QCOMPARE(m_tk.text(QStringLiteral("line")), std::optional(sample));
    }
};

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    TestClipboardOwnersDesktop test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_clipboard_owners_desktop.moc"
