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

std::optional<QByteArray> SSELineSplitter::finish()
{
    m_skipLineFeed = false;
    if (m_partial.isEmpty())
        return std::nullopt;
    return std::exchange(m_partial, QByteArray());
}

} // namespace scrivlet
