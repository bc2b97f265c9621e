/*
 * Turns response bytes into events in two stages: the splitter cuts the buffered bytes into lines,
 * and the parser gathers fields until a blank line completes an event. After finish, nextLine must
 * still be drained to get the last lines.
 */
#include "model/SSEParser.h"

namespace scrivlet {

namespace {

bool isBlankOrTab(char character)
{
    return character == ' ' || character == '\t';
}

} // namespace

std::optional<SSEEvent> SSEParser::feed(QByteArrayView line)
{
    if (line.isEmpty()) {
        if (dataLines.isEmpty()) {
            // A name without data is dropped here so that it can't attach to the next event.
            event.reset();
            return std::nullopt;
        }
        SSEEvent result {std::exchange(event, std::nullopt), dataLines.join('\n')};
        dataLines.clear();
        return result;
    }
    if (line.startsWith(':'))
        return std::nullopt;
    if (line.startsWith("data:")) {
        QByteArrayView value = line.sliced(5);
        // Only one space belongs to the syntax: "data:  a" yields " a".
        if (value.startsWith(' '))
            value = value.sliced(1);
        dataLines.append(value.toByteArray());
        return std::nullopt;
    }
    if (line.startsWith("event:")) {
        QByteArrayView name = line.sliced(6);
        while (!name.isEmpty() && isBlankOrTab(name.front()))
            name = name.sliced(1);
        while (!name.isEmpty() && isBlankOrTab(name.back()))
            name.chop(1);
        event = name.toByteArray();
    }
    return std::nullopt;
}

void SSELineSplitter::append(QByteArrayView bytes)
{
    // Consumed bytes are dropped here and not in nextLine, so the views it returns stay valid
    // between appends.
    if (m_position > 0) {
        m_buffer.remove(0, m_position);
        m_position = 0;
    }
    m_buffer.append(bytes);
}

std::optional<QByteArrayView> SSELineSplitter::nextLine()
{
    const qsizetype size = m_buffer.size();
    const char* const data = m_buffer.constData();
    // The flag waits until a byte arrives, so an empty piece doesn't lose it.
    if (m_skipLineFeed && m_position < size) {
        m_skipLineFeed = false;
        if (data[m_position] == '\n')
            ++m_position;
    }
    for (qsizetype index = m_position; index < size; ++index) {
        const char byte = data[index];
        if (byte != '\n' && byte != '\r')
            continue;
        const QByteArrayView line(data + m_position, index - m_position);
        m_position = index + 1;
        if (byte == '\r') {
            if (m_position == size)
                m_skipLineFeed = true;
            else if (data[m_position] == '\n')
                ++m_position;
        }
        return line;
    }
    return std::nullopt;
}

void SSELineSplitter::finish()
{
    // Otherwise, after a final "\r", the "\n" added below would be swallowed as its second half
    // and the closing blank line lost.
    m_skipLineFeed = false;
    if (m_position < m_buffer.size())
        append("\n");
    append("\n");
}

} // namespace scrivlet
