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
class SSELineSplitter
{
public:
    // Calls `takeLine(QByteArrayView)` for every line the new bytes complete, in order; it returns
    // false to stop at once (the remaining bytes are dropped).
    template <typename TakeLine> bool append(QByteArrayView bytes, TakeLine&& takeLine);

    // The last line of a body that does not end in a line break.
    std::optional<QByteArray> finish();

private:
    QByteArray m_partial;
    bool m_skipLineFeed = false;
};

template <typename TakeLine> bool SSELineSplitter::append(QByteArrayView bytes, TakeLine&& takeLine)
{
    if (bytes.isEmpty())
        return true;
    qsizetype start = 0;
    if (m_skipLineFeed && bytes.front() == '\n')
        start = 1;
    m_skipLineFeed = false;
    const char* const data = bytes.data();
    const qsizetype size = bytes.size();
    for (qsizetype index = start; index < size; ++index) {
        const char byte = data[index];
        if (byte != '\n' && byte != '\r')
            continue;
        const QByteArrayView piece(data + start, index - start);
        bool keepGoing;
        if (m_partial.isEmpty()) {
            keepGoing = takeLine(piece);
        } else {
            m_partial.append(piece);
            const QByteArray line = std::exchange(m_partial, QByteArray());
            keepGoing = takeLine(QByteArrayView(line));
        }
        if (!keepGoing)
            return false;
        if (byte == '\r') {
            if (index + 1 == size)
                m_skipLineFeed = true;
            else if (data[index + 1] == '\n')
                ++index;
        }
        start = index + 1;
    }
    m_partial.append(QByteArrayView(data + start, size - start));
    return true;
}

} // namespace scrivlet
