#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace scrivlet {

// Reads one HTTP/1.1 response from the bytes of its connection, as they arrive in pieces of any
// size: the status line and headers, then the body without its framing (a Content-Length, chunked
// transfer encoding, or the end of the connection). Interim 1xx responses are skipped. It keeps no
// more than the bytes it was given and not yet taken, plus one unfinished line of at most
// `maximumLineLength` bytes, so a reader that takes the body as it goes needs constant memory.
class HttpResponseDecoder
{
public:
    enum class State {
        Head, // reading the status line and headers
        Body, // the head is complete; the body follows
        Complete, // the whole response was read
        Malformed, // the bytes are not an HTTP/1.1 response; see malformation()
    };

    static constexpr qsizetype maximumLineLength = 8 * 1024;
    static constexpr qsizetype maximumHeadLength = 64 * 1024;

    // `bodyless`: the response carries no body whatever its headers say (the answer to HEAD).
    explicit HttpResponseDecoder(bool bodyless = false);

    // Reads `bytes`, the next bytes of the connection. Body bytes are added to `body`. Bytes after
    // the end of the response are ignored.
    void append(QByteArrayView bytes, QByteArray& body);

    // The connection ended. A body that runs to the end of the connection is now complete; any
    // other unfinished response stays as it is (the caller tells a cut connection by the state).
    void finishInput();

    State state() const { return m_state; }
    // What is wrong with the response, once the state is Malformed.
    const QString& malformation() const { return m_malformation; }

    // Available once the head is complete.
    int status() const { return m_status; }
    // The value of the first header of that name, compared without regard to case.
    std::optional<QByteArray> header(QByteArrayView name) const;

private:
    enum class BodyFraming { None, Length, Chunked, UntilClose };
    enum class ChunkStep { Size, Data, DataEnd, Trailer };

    // Takes bytes up to and including the next line feed into m_line; true when the line is whole.
    bool takeLine(QByteArrayView& bytes);
    QByteArrayView completedLine() const;
    void readHeadLine(QByteArrayView line);
    void startBody();
    void readBody(QByteArrayView& bytes, QByteArray& body);
    // Moves up to m_remaining bytes to the body; true when none remain.
    bool takeCounted(QByteArrayView& bytes, QByteArray& body);
    void readChunked(QByteArrayView& bytes, QByteArray& body);
    void fail(QString malformation);

    bool m_bodyless;
    State m_state = State::Head;
    QString m_malformation;
    QByteArray m_line;
    qsizetype m_headLength = 0;
    bool m_statusRead = false;
    int m_status = 0;
    QList<std::pair<QByteArray, QByteArray>> m_headers;
    BodyFraming m_framing = BodyFraming::None;
    ChunkStep m_chunkStep = ChunkStep::Size;
    qint64 m_remaining = 0; // of the body (Length) or of the chunk (Chunked)
};

} // namespace scrivlet
