// The user's clipboard held by real applications, and by owners that answer late, never, slowly
// for many formats, with too much, in a form that is no answer, or quit halfway through an answer,
// while a fix reads the selection of a Tk app (never on the accessibility bus) by copying.
// Afterwards the clipboard offers the same formats with the same bytes as before; or, where they
// could not all be read, the capture was refused with its reason and the clipboard was never
// touched (no Ctrl+C reached the app). The keys go to the Tk window the text came from and to no
// other, however long the clipboard took; and a clipboard with no owner has none after a fix.
#include "fix/TextBridgeScene.h"
#include "platform/TextTargetApp.h"
#include "platform/linux/X11SelectionReader.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>
#include <thread>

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
// The text of the primary selection, as another program reads it.
std::optional<QByteArray> readPrimarySelection()
{
    QProcess xclip;
    xclip.start(
        QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("primary")});
    if (!xclip.waitForFinished(30000) || xclip.exitCode() != 0)
        return std::nullopt;
    return xclip.readAllStandardOutput();
}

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
    // Another Tk window the user moves to.
    TextTargetApp m_otherTk;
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

    // A capture of text that is selected. Tk on a busy machine now and then leaves the capture's
    // Ctrl+C unanswered for longer than a capture waits, which tells nothing was selected: the
    // user presses the shortcut again, and so does this, once a late copy has come and been undone
    // (two copies under way at once are no case here).
    static CaptureResult captureOfSelectedText()
    {
        CaptureResult result = capture();
        for (int again = 1;
             again <= 4 && result && !result->hasValue() && result->error() == CaptureError::nothingSelected();
             ++again) {
            QSignalSpy copied(&Desktop::system().clipboard, &Clipboard::changed);
            const bool came = copied.wait(10000);
            qInfo("the copy went unanswered (%s); capture %d", came ? "a late copy came" : "no late copy", again + 1);
            result = capture();
        }
        return result;
    }

    // An answer our owner program handed over whole: how long after it was asked, and how long
    // after the first request of the read.
    struct HandOver
    {
        std::chrono::milliseconds took;
        std::chrono::milliseconds afterFirstRequest;
    };

    // The answers our owner program handed over whole, once it has told of `count` of them or
    // `timeoutMilliseconds` passed. It tells of each before the requestor can have all of it.
    QList<HandOver> handedOver(qsizetype count, int timeoutMilliseconds)
    {
        QList<HandOver> answers;
        QDeadlineTimer deadline(timeoutMilliseconds);
        while (answers.size() < count && !deadline.hasExpired()) {
            if (!m_owner.canReadLine()
                && !m_owner.waitForReadyRead(int(std::min<qint64>(100, deadline.remainingTime()))))
                continue;
            while (m_owner.canReadLine()) {
                // "handed over in A ms, B ms after the first request"
                const QList<QByteArray> words = m_owner.readLine().split(' ');
                if (words.size() >= 6 && words.value(0) == "handed")
                    answers.append({std::chrono::milliseconds(words.value(3).toLongLong()),
                        std::chrono::milliseconds(words.value(5).toLongLong())});
            }
        }
        return answers;
    }

    // Whether the owner handed over too slowly for the size to be what stopped the read. A busy
    // machine takes seconds to move this much, and the owner's word comes only once all of it is
    // there: an answer in one piece not there within most of the time one answer is given (5 s,
    // counted from before the owner was asked), or the two answers before the one too large not
    // within most of the whole read's (15 s), was too slow, which is then the reason.
    static bool wasSlow(const QList<HandOver>& answers, bool inOnePiece)
    {
        for (const HandOver& answer : answers) {
            qInfo("the owner handed an answer over in %lld ms, %lld ms after the first request",
                static_cast<long long>(answer.took.count()), static_cast<long long>(answer.afterFirstRequest.count()));
        }
        if (inOnePiece)
            return !answers.isEmpty() && answers.first().took >= std::chrono::milliseconds(3500);
        return answers.size() < 2 || answers.last().afterFirstRequest >= std::chrono::milliseconds(12000);
    }

    static xcb_window_t clipboardOwner() { return X11SelectionReader().owner("CLIPBOARD"); }

    // Gives the clipboard to the owner `name` names (our own owner program, "own", started with
    // `arguments`) and waits until it holds it; what went wrong instead.
    QString takeClipboard(const QString& name, const QStringList& arguments = {})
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
                return QStringLiteral("the GTK app did not answer its clipboard command");
        } else if (name.startsWith(u"Qt")) {
            const bool offered = name.endsWith(u"image")
                ? m_qtOwner.setClipboardImage(imageFile())
                : m_qtOwner.setClipboard({{QStringLiteral("text/plain"), text}, {QStringLiteral("text/html"), html}});
            if (!offered)
                return QStringLiteral("the Qt app did not answer its clipboard command");
        } else {
            QElapsedTimer started;
            started.start();
            m_owner.start(QStringLiteral(SCRIVLET_CLIPBOARD_OWNER), arguments);
            QByteArray said;
            QDeadlineTimer deadline(60000);
            while (!said.contains('\n') && m_owner.state() != QProcess::NotRunning && !deadline.hasExpired()) {
                m_owner.waitForReadyRead(100);
                said += m_owner.readAll();
            }
            if (!said.startsWith("ready"))
                return QStringLiteral("the owner program did not say it holds the clipboard within %1 ms (%2, "
                                      "it said “%3”)")
                    .arg(started.elapsed())
                    .arg(m_owner.state() == QProcess::NotRunning
                            ? QStringLiteral("it ended with %1").arg(m_owner.exitCode())
                            : QStringLiteral("still running"),
                        QString::fromUtf8(said.trimmed()));
        }
        QDeadlineTimer deadline(30000);
        while (clipboardOwner() == before && !deadline.hasExpired())
            QTest::qWait(5);
        if (clipboardOwner() == before)
            return QStringLiteral("the clipboard's owner is still %1").arg(before);
        return {};
    }

private slots:
    void initTestCase()
    {
        QVERIFY(switchAccessibilityOn(30000));
        QVERIFY(m_tk.start(QStringLiteral(SCRIVLET_SYSTEM_PYTHON), {QStringLiteral(SCRIVLET_TK_TEXT_TARGET)}));
        QVERIFY(m_otherTk.start(QStringLiteral(SCRIVLET_SYSTEM_PYTHON), {QStringLiteral(SCRIVLET_TK_TEXT_TARGET)}));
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
        // For our own owner program.
        QTest::addColumn<QStringList>("arguments");
        // Set when the capture is refused, for this reason.
        QTest::addColumn<std::optional<ClipboardReadFailure>>("refused");
        const std::optional<ClipboardReadFailure> kept;
        const QString own = QStringLiteral("own");
        const QStringList small {QStringLiteral("--text-size"), QStringLiteral("2000")};
        QTest::newRow("GTK 3, 420 KB of text with HTML") << QStringLiteral("GTK text") << QStringList() << kept;
        QTest::newRow("GTK 3, an image") << QStringLiteral("GTK image") << QStringList() << kept;
        QTest::newRow("Qt, 420 KB of text with HTML") << QStringLiteral("Qt text") << QStringList() << kept;
        QTest::newRow("Qt, an image") << QStringLiteral("Qt image") << QStringList() << kept;
        QTest::newRow("lists its formats after 1.5 s")
            << own << small + QStringList {QStringLiteral("--list-after"), QStringLiteral("1500")} << kept;
        QTest::newRow("gives its text after 3 s")
            << own << small + QStringList {QStringLiteral("--data-after"), QStringLiteral("3000")} << kept;
        QTest::newRow("gives its text at once, its HTML after 6 s")
            << own << small + QStringList {QStringLiteral("--others-after"), QStringLiteral("6000")} << kept;
        QTest::newRow("never answers") << own << small + QStringList {QStringLiteral("--never")}
                                       << std::optional(ClipboardReadFailure::NoAnswer);
        QTest::newRow("quits during a large answer")
            << own
            << QStringList {QStringLiteral("--text-size"), QStringLiteral("400000"),
                   QStringLiteral("--quit-during-pieces")}
            << std::optional(ClipboardReadFailure::OwnerGone);
        // Each within one answer's time, but twelve of them far more than the whole read's.
        QTest::newRow("gives its text at once, eleven more formats after 4.5 s each") << own
                                                                                      << small
                + QStringList {QStringLiteral("--formats"), QStringLiteral("10"), QStringLiteral("--others-after"),
                    QStringLiteral("4500")} << std::optional(ClipboardReadFailure::TooSlow);
        QTest::newRow("an answer of 80 MiB in one piece")
            << own
            << QStringList {QStringLiteral("--text-size"), QStringLiteral("83886080"), QStringLiteral("--in-one-piece")}
            << std::optional(ClipboardReadFailure::TooLarge);
        QTest::newRow("three formats of 50 MB each")
            << own
            << QStringList {QStringLiteral("--text-size"), QStringLiteral("50000000"), QStringLiteral("--formats"),
                   QStringLiteral("1")}
            << std::optional(ClipboardReadFailure::TooLarge);
        QTest::newRow("lists its formats in 8-bit units")
            << own << small + QStringList {QStringLiteral("--list-in-bytes")}
            << std::optional(ClipboardReadFailure::Malformed);
    }

    void theClipboardComesBackWholeOrIsNotTouched()
    {
        QFETCH(QString, owner);
        QFETCH(QStringList, arguments);
        QFETCH(std::optional<ClipboardReadFailure>, refused);
        const QString taken = takeClipboard(owner, arguments);
        QVERIFY2(taken.isEmpty(), qPrintable(taken));
        // Read before, by another program, where the owner answers it at all.
        const QMap<QString, QByteArray> before = refused ? QMap<QString, QByteArray>() : offeredFormats();
        QVERIFY(refused || before.size() >= 2);
        const xcb_window_t ownerWindow = clipboardOwner();
        QVERIFY(m_tk.set(QStringLiteral("line"), sample, 4, 7));

        const CaptureResult result = refused ? capture() : captureOfSelectedText();
        QVERIFY(result);
        if (refused) {
            QVERIFY2(!result->hasValue(), "the capture went ahead");
            ClipboardReadFailure reason = *refused;
            if (*refused == ClipboardReadFailure::TooLarge) {
                const bool inOnePiece = arguments.contains(u"--in-one-piece");
                const QList<HandOver> answers = handedOver(inOnePiece ? 1 : 2, inOnePiece ? 60000 : 2000);
                QVERIFY2(!inOnePiece || !answers.isEmpty(), "the owner never handed its answer over");
                const ClipboardReadFailure late
                    = inOnePiece ? ClipboardReadFailure::NoAnswer : ClipboardReadFailure::TooSlow;
                if (wasSlow(answers, inOnePiece) && result->error() == CaptureError::clipboardUnreadable(late))
                    reason = late;
            }
            QVERIFY2(
                result->error() == CaptureError::clipboardUnreadable(reason), qPrintable(result->error().message()));
            // No Ctrl+C reached the app: the clipboard is still the owner's, or nobody's once it quit.
            const xcb_window_t expected
                = arguments.contains(u"--quit-during-pieces") ? xcb_window_t(XCB_WINDOW_NONE) : ownerWindow;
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

    // The user moves to another Tk window and selects a line there while the clipboard is read
    // (its owner answers only then). The copy, or the paste, that was due goes nowhere: the other
    // window keeps its text and its selection, the clipboard no copy of it, and the fix stops
    // with its reason.
    void keysGoOnlyToTheWindowTheTextCameFrom_data()
    {
        QTest::addColumn<bool>("writingBack");
        QTest::newRow("the copy") << false;
        QTest::newRow("the paste") << true;
    }

    void keysGoOnlyToTheWindowTheTextCameFrom()
    {
        QFETCH(bool, writingBack);
        const QString otherLine = QStringLiteral("A line in another window");
        QVERIFY(m_otherTk.set(QStringLiteral("line"), otherLine));
        QVERIFY(m_tk.set(QStringLiteral("line"), sample, 4, 7));
        std::optional<TextCapture> captured;
        if (writingBack) {
            const QString taken
                = takeClipboard(QStringLiteral("own"), {QStringLiteral("--text-size"), QStringLiteral("2000")});
            QVERIFY2(taken.isEmpty(), qPrintable(taken));
            const CaptureResult result = captureOfSelectedText();
            QVERIFY2(result && result->hasValue(),
                qPrintable(!result           ? QStringLiteral("no end to the capture")
                        : result->hasValue() ? QString()
                                             : result->error().message()));
            captured = result->value();
            cleanup();
        }

        QTemporaryDir folder;
        const QString answer = folder.filePath(QStringLiteral("answer"));
        const QString taken = takeClipboard(QStringLiteral("own"),
            {QStringLiteral("--text-size"), QStringLiteral("2000"), QStringLiteral("--first-data-when"), answer});
        QVERIFY2(taken.isEmpty(), qPrintable(taken));
        // The user, while this program waits for the clipboard's owner: to the other window, and
        // its line selected with the keyboard.
        std::thread user([answer, window = m_otherTk.window()] {
            while (!QFile::exists(answer + QStringLiteral(".asked")))
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            const QByteArray moves = "xdotool windowactivate --sync " + QByteArray::number(window)
                + " && sleep 0.3 && xdotool key End shift+Home";
            std::system(moves.constData());
            QFile(answer).open(QIODevice::WriteOnly);
        });
        const xcb_window_t ownerWindow = clipboardOwner();
        if (writingBack) {
            ReplaceResult replaced;
            replaceInto(replaced, TextBridge::shared(), *captured, QStringLiteral("the"), false);
            QTRY_VERIFY_WITH_TIMEOUT(replaced.has_value(), 60000);
            user.join();
            QCOMPARE(*replaced, ReplaceOutcome::of(ReplaceOutcome::Kind::KeyboardElsewhere));
            // The fixed text is left for the user to paste.
            QCOMPARE(Desktop::system().clipboard.text(), std::optional(QStringLiteral("the")));
        } else {
            const CaptureResult result = capture();
            user.join();
            QVERIFY(result);
            QVERIFY2(!result->hasValue(), "the capture went ahead");
            QCOMPARE(result->error(), CaptureError::keyboardElsewhere());
            QCOMPARE(clipboardOwner(), ownerWindow);
        }
        // The other window had its line selected, for a Ctrl+C or Ctrl+V to act on.
        QCOMPARE(readPrimarySelection(), std::optional(otherLine.toUtf8()));
        QCOMPARE(m_otherTk.text(QStringLiteral("line")), std::optional(otherLine));
        QCOMPARE(m_tk.text(QStringLiteral("line")), std::optional(sample));
    }

    // With nobody owning the clipboard, fix after fix over Tk (a paste, then a cut of the
    // selection the paste leaves behind): afterwards nobody owns it still.
    void anEmptyClipboardStaysEmpty()
    {
        for (int attempt = 1; attempt <= 10; ++attempt) {
            Desktop::system().clipboard.clear();
            QTRY_COMPARE_WITH_TIMEOUT(clipboardOwner(), xcb_window_t(XCB_WINDOW_NONE), 10000);
            QVERIFY(m_tk.set(QStringLiteral("line"), sample, 4, 7));
            const CaptureResult result = captureOfSelectedText();
            QVERIFY(result && result->hasValue());
            QCOMPARE(clipboardOwner(), xcb_window_t(XCB_WINDOW_NONE));
            ReplaceResult replaced;
            replaceInto(replaced, TextBridge::shared(), result->value(), QStringLiteral("the"), false);
            QTRY_VERIFY_WITH_TIMEOUT(replaced.has_value(), 30000);
            QCOMPARE(*replaced, writtenWithoutUndo);
            // The app's cut took the clipboard before it changed the text, and has told the server
            // once it answers again.
            QTRY_COMPARE_WITH_TIMEOUT(
                m_tk.text(QStringLiteral("line")), std::optional(QStringLiteral("Fix the text")), 10000);
            QVERIFY(m_tk.text(QStringLiteral("line")));
            QVERIFY2(clipboardOwner() == XCB_WINDOW_NONE, qPrintable(QStringLiteral("try %1").arg(attempt)));
        }
    }
};

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    TestClipboardOwnersDesktop test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_clipboard_owners_desktop.moc"
