/*
 * Feeds raw HTTP responses to HttpResponseDecoder in pieces of various sizes and checks the state,
 * status, body and error text that come out. The decoder appends body bytes to an array owned by
 * the caller, while its state carries over from one append() to the next. finishInput() then tells
 * it that the connection has ended, which matters for bodies without a stated length. The tables
 * cover complete responses, bodies cut short and malformed input, and a last test covers header
 * lookup.
 */
#include "model/HttpResponseDecoder.h"

#include <QTest>

using namespace scrivlet;
using State = HttpResponseDecoder::State;

Q_DECLARE_METATYPE(scrivlet::HttpResponseDecoder::State)

namespace {

// What is left once the input has ended. The body grows during feeding, while state and status are
// copied from the decoder at the end.
struct Decoded
{
    State state = State::Head;
    int status = 0;
    QByteArray body;
};

// Feeds `response` in pieces of `pieceSize` bytes, then ends the input when `closes`.
Decoded decode(const QByteArray& response, qsizetype pieceSize, bool closes = true)
{
    HttpResponseDecoder decoder;
    Decoded decoded;
    // The last piece may be shorter, hence the std::min: 10 bytes in pieces of 4 go in as 4, 4 and
    // 2. pieceSize must be above zero or the loop would not advance.
    for (qsizetype start = 0; start < response.size(); start += pieceSize)
        decoder.append(
            QByteArrayView(response).sliced(start, std::min(pieceSize, response.size() - start)), decoded.body);
    if (closes)
        decoder.finishInput();
    // Read only after finishInput(), because a body that runs until the connection closes becomes
    // complete at that call.
    decoded.state = decoder.state();
    decoded.status = decoder.status();
    return decoded;
}

} // namespace

class TestHttpResponseDecoder : public QObject
{
    Q_OBJECT

private slots:
    void readsEveryFramingInPiecesOfAnySize_data()
    {
        QTest::addColumn<QByteArray>("response");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        // The length of 11 covers "hello world" exactly, so EXTRA must stay out of the body.
        QTest::newRow("content length, then bytes past the end")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 11\r\n\r\nhello worldEXTRA") << 200
            << QByteArray("hello world");
        // The sizes 5 and 6 add up to the 11 bytes of "hello world". Extensions, the space before
        // the semicolon and the trailer must leave no trace in the body.
        QTest::newRow("chunked with extensions and trailers")
            << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                          "5;name=value\r\nhello\r\n6 ; x\r\n world\r\n0\r\nX-Trailer: 1\r\n\r\n")
            << 200 << QByteArray("hello world");
        QTest::newRow("chunked with upper-case sizes") << QByteArray(
            "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
            "A\r\n0123456789\r\n0\r\n\r\n") << 200 << QByteArray("0123456789");
        QTest::newRow("until the connection closes")
            << QByteArray("HTTP/1.0 200 OK\r\nContent-Type: text/event-stream\r\n\r\ndata: x\n\n") << 200
            << QByteArray("data: x\n\n");
        QTest::newRow("lines ended by LF alone")
            << QByteArray("HTTP/1.1 404 Not Found\nContent-Length: 2\n\nno") << 404 << QByteArray("no");
        // Two heads arrive in a row, and the status reported is that of the second, 201.
        QTest::newRow("an interim 100 Continue is skipped")
            << QByteArray("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 201 Created\r\nContent-Length: 2\r\n\r\nok") << 201
            << QByteArray("ok");
        // The status outweighs the header: the response is complete although the 5 announced bytes
        // do not come.
        QTest::newRow("204 has no body") << QByteArray("HTTP/1.1 204 No Content\r\nContent-Length: 5\r\n\r\n") << 204
                                         << QByteArray();
        QTest::newRow("status line without a reason")
            << QByteArray("HTTP/1.1 500\r\nContent-Length: 0\r\n\r\n") << 500 << QByteArray();
    }

    void readsEveryFramingInPiecesOfAnySize()
    {
        QFETCH(QByteArray, response);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        // Every piece size, so that every line, size and CR LF is cut at every place.
        for (qsizetype pieceSize = 1; pieceSize <= response.size(); ++pieceSize) {
            const Decoded decoded = decode(response, pieceSize);
            QCOMPARE(decoded.state, State::Complete);
            QCOMPARE(decoded.status, status);
            QCOMPARE(decoded.body, body);
        }
    }

    // Here finishInput() is called too, but the end of input must not pass for the end of the
    // body. The state stays Body, and the bytes that did arrive are kept.
    void aCutBodyIsNotComplete_data()
    {
        QTest::addColumn<QByteArray>("response");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("inside a chunk") << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhel")
                                        << QByteArray("hel");
        // The chunk itself is whole; what is lacking is the chunk of size 0 that ends the body.
        QTest::newRow("before the last chunk")
            << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n") << QByteArray("hello");
        QTest::newRow("short of its length")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nhello") << QByteArray("hello");
    }

    void aCutBodyIsNotComplete()
    {
        QFETCH(QByteArray, response);
        QFETCH(QByteArray, body);
        const Decoded decoded = decode(response, 7);
        QCOMPARE(decoded.state, State::Body);
        QCOMPARE(decoded.body, body);
    }

    void malformedResponsesAreToldApart_data()
    {
        QTest::addColumn<QByteArray>("response");
        QTest::addColumn<QByteArray>("bodyBefore");
        QTest::addColumn<QString>("malformation");
        const QByteArray chunkedHead = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
        // Body bytes decoded before the fault stay with the caller, so "hello" is expected along
        // with the error.
        QTest::newRow("chunk size not hexadecimal") << chunkedHead + "5\r\nhello\r\nzz\r\nmore" << QByteArray("hello")
                                                    << QStringLiteral("The server sent a malformed chunk size.");
        // An empty size line is an error and is not read as size 0, which would end the body
        // normally.
        QTest::newRow("empty chunk size") << chunkedHead + "\r\n"
                                          << QByteArray() << QStringLiteral("The server sent a malformed chunk size.");
        QTest::newRow("chunk size past 64 bits")
            << chunkedHead + "1000000000000000\r\n"
            << QByteArray() << QStringLiteral("The server sent a malformed chunk size.");
        // After the 2 bytes "he" a line end is due, but "llo" follows.
        QTest::newRow("chunk longer than its size")
            << chunkedHead + "2\r\nhello\r\n"
            << QByteArray("he") << QStringLiteral("The server sent a chunk longer than its size.");
        QTest::newRow("not HTTP") << QByteArray("SSH-2.0-OpenSSH\r\n") << QByteArray()
                                  << QStringLiteral("The server did not answer in HTTP/1.1.");
        QTest::newRow("lengths that disagree")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\nhello!") << QByteArray()
            << QStringLiteral("The server sent a malformed content length.");
        QTest::newRow("header without a colon")
            << QByteArray("HTTP/1.1 200 OK\r\nno colon here\r\n\r\n") << QByteArray()
            << QStringLiteral("The server sent a malformed header.");
        // The letter a is a valid hexadecimal digit and no line end ever comes, so length alone
        // has to stop the decoder, one byte past the maximum.
        QTest::newRow("endless line") << chunkedHead + QByteArray(HttpResponseDecoder::maximumLineLength + 1, 'a')
                                      << QByteArray() << QStringLiteral("The server sent a line that is too long.");
    }

    void malformedResponsesAreToldApart()
    {
        QFETCH(QByteArray, response);
        QFETCH(QByteArray, bodyBefore);
        QFETCH(QString, malformation);
        // The literals are cast because a braced list in a range-for needs elements of one type,
        // and size() returns qsizetype.
        for (const qsizetype pieceSize : {qsizetype(1), qsizetype(3), response.size()}) {
            HttpResponseDecoder decoder;
            QByteArray body;
            // Feeding goes on after the fault has been found, so later pieces must change neither
            // the state, the error text nor the body. finishInput() is not called: the bytes alone
            // have to reveal the fault.
            for (qsizetype start = 0; start < response.size(); start += pieceSize)
                decoder.append(
                    QByteArrayView(response).sliced(start, std::min(pieceSize, response.size() - start)), body);
            QCOMPARE(decoder.state(), State::Malformed);
            QCOMPARE(decoder.malformation(), malformation);
            QCOMPARE(body, bodyBefore);
        }
    }

    void headersAreFoundWithoutRegardToCase()
    {
        HttpResponseDecoder decoder;
        QByteArray body;
        // The value has two spaces before it and one after it, all of which are stripped.
        decoder.append("HTTP/1.1 302 Found\r\nlocation:  /next \r\nContent-Length: 0\r\n\r\n", body);
        QCOMPARE(decoder.header("Location"), QByteArray("/next"));
        // An absent header gives nullopt, which keeps it distinct from one with an empty value.
        QCOMPARE(decoder.header("Retry-After"), std::nullopt);
    }
};

// The tests need no GUI, so a core application is enough. The .moc file is included below because
// a Q_OBJECT class defined in a .cpp file needs its generated code in the same unit.
QTEST_GUILESS_MAIN(TestHttpResponseDecoder)
#include "test_http_response_decoder.moc"
