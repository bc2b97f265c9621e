/*
 * Pins down which text errorMessage() takes from the body of an error response. Qt Test calls
 * messageFromTheBody_data() first and then messageFromTheBody() once per row, so the two names
 * have to stay paired. The rows cover JSON with a usable string, JSON that is handed back as raw
 * text, plain text and web pages. Two separate tests cover the limit of 300 bytes on plain text.
 */
#include "model/ErrorBody.h"

#include <QTest>

using namespace scrivlet;

class TestErrorBody : public QObject
{
    Q_OBJECT

private slots:
    void messageFromTheBody_data()
    {
        // QFETCH looks these columns up by name and type at run time, so a renamed column needs
        // the same change in the test function.
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        QTest::newRow("error object") << QByteArray(R"({"error": {"message": "bad key", "type": "auth"}})")
                                      << QStringLiteral("bad key");
        QTest::newRow("error string") << QByteArray(R"({"error": "quota"})") << QStringLiteral("quota");
        QTest::newRow("message") << QByteArray(R"({"message": "slow down"})") << QStringLiteral("slow down");
        QTest::newRow("detail") << QByteArray(R"({"detail": "Not found"})") << QStringLiteral("Not found");
        // The outer message stands first in the text, so the choice goes by member and not by
        // position.
        QTest::newRow("error object wins over message")
            << QByteArray(R"({"message": "outer", "error": {"message": "inner"}})") << QStringLiteral("inner");
        QTest::newRow("strings kept untrimmed")
            << QByteArray(R"({"error": "  spaced \n"})") << QStringLiteral("  spaced \n");
        QTest::newRow("detail list falls through")
            << QByteArray(R"({"detail": [{"msg": "x"}]})") << QStringLiteral(R"({"detail": [{"msg": "x"}]})");
        QTest::newRow("number message falls through")
            << QByteArray(R"({"message": 5})") << QStringLiteral(R"({"message": 5})");
        QTest::newRow("array of errors") << QByteArray(R"([{"error": {"code": 400, "message": "first"}}, {}])")
                                         << QStringLiteral("first");
        // One element that is not an object, here the 3, makes the whole array count as plain
        // text, although its first element has a message.
        QTest::newRow("array with a non-object falls through") << QByteArray(
            R"([{"error": {"message": "first"}}, 3])") << QStringLiteral(R"([{"error": {"message": "first"}}, 3])");
        QTest::newRow("plain text trimmed") << QByteArray("\n  Bad Gateway \r\n") << QStringLiteral("Bad Gateway");
        QTest::newRow("empty") << QByteArray() << QString();
        QTest::newRow("web page: its title") << QByteArray("<!DOCTYPE html>\n<html><head><meta charset=utf-8>"
                                                           "<TITLE>\n  502 Bad Gateway &amp; co\n</TITLE></head>"
                                                           "<body><h1>Bad Gateway</h1><p>nginx</p></body></html>")
                                             << QStringLiteral("502 Bad Gateway & co");
        // A page of more than 300 bytes without a title gives no text at all, not a cut piece of
        // its markup.
        QTest::newRow("web page without a title: nothing") << QByteArray(
            "<html><body><center><h1>500 Internal Server Error</h1></center>" + QByteArray(300, ' ')
            + "<hr><center>nginx</center></body></html>") << QString();
        QTest::newRow("text that mentions a tag stays text")
            << QByteArray("Expected <html> or JSON") << QStringLiteral("Expected <html> or JSON");
        QTest::newRow("non-ASCII message")
            << QByteArray(R"({"error": "clé refusée"})") << QStringLiteral("clé refusée");
    }

    void messageFromTheBody()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        QCOMPARE(errorMessage(body), message);
    }

    void longTextKeepsItsFirst300Bytes()
    {
        // The cut comes before the trimming: the first 300 bytes are 2 spaces and 298 x, and
        // trimming leaves the 298. The other order would give 300.
        const QByteArray body = "  " + QByteArray(998, 'x');
        QCOMPARE(errorMessage(body), QString(298, 'x'));
    }

    void cutCharacterBecomesReplacementCharacter()
    {
        // 299 ASCII bytes, then "é" (C3 A9) whose second byte is past the limit.
        const QByteArray body = QByteArray(299, 'a') + "\xC3\xA9 tail";
        // The limit counts bytes, not characters, so C3 is left alone at the end and decodes to a
        // single U+FFFD.
        const QString message = errorMessage(body);
        QCOMPARE(message, QString(299, 'a') + QChar(0xFFFD));
    }
};

QTEST_GUILESS_MAIN(TestErrorBody)
#include "test_error_body.moc"
