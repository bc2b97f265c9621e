#pragma once

#include <QByteArray>
#include <QByteArrayList>

#include <optional>

namespace scrivlet {

// One event of a server-sent-events body: the name of its "event:" line, if any, and its data
// lines joined with "\n". Both are the body's own UTF-8 bytes.
struct SSEEvent
{
    std::optional<QByteArray> event;
    QByteArray data;

    bool operator==(const SSEEvent&) const = default;
};

// Collects the fields of one event line by line and hands the event out at the blank line that
// ends it. One parser per response body.
class SSEParser
{
public:
    // `line` is one line of the body without its terminator.
    std::optional<SSEEvent> feed(QByteArrayView line);

    QByteArrayList dataLines;
    std::optional<QByteArray> event;
};

// Cuts a body that arrives in arbitrary pieces into lines. A line ends at "\n", "\r\n" or "\r",
// also when a piece ends between the "\r" and the "\n". Lines are cut on bytes, so a character
// split across pieces arrives whole.
//
//     splitter.append(reply.readAll());
//     while (std::optional<QByteArrayView> line = splitter.nextLine())
//         …
class SSELineSplitter
{
public:
    // Far above any real event line (one JSON chunk of a reply). A body whose unfinished line
    // grows past it is no event stream: the reader stops instead of holding it all in memory.
    static constexpr qsizetype longestLine = 8 << 20;

    void append(QByteArrayView bytes);

    // Whether the line still waiting for its end is longer than `longestLine`.
    bool isOverlong() const { return m_buffer.size() - m_position > longestLine; }

    // The next complete line without its terminator; valid until the next append().
    std::optional<QByteArrayView> nextLine();

    // The body has ended: what is left becomes its last line, followed by the blank line that
    // closes an event still open.
    void finish();

private:
    QByteArray m_buffer;
    qsizetype m_position = 0;
    bool m_skipLineFeed = false;
};

} // namespace scrivlet
