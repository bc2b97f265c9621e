/*
 * Turns raw connection bytes into a status, headers and a body without framing, however the input
 * is split. append() eats its view from the front: takeLine() gathers head and chunk lines in
 * m_line across calls, while takeCounted() moves payload straight to the caller's buffer. The
 * blank line after the headers leads to startBody(), which picks the framing that readBody() then
 * follows. Malformed and Complete are final, and later bytes are ignored. The owner has to call
 * finishInput() when the connection ends, since a body without a stated length has no other end.
 */
#include "model/HttpResponseDecoder.h"

#include <cstring>

namespace scrivlet {

namespace {

// Stricter than Qt's number parsing, which would also accept a sign or surrounding spaces.
bool isDigits(QByteArrayView text)
{
    if (text.isEmpty())
        return false;
    for (char character : text) {
        if (character < '0' || character > '9')
            return false;
    }
    return true;
}

// A chunk size: hexadecimal digits, at most 15 so that it fits in 64 bits.
std::optional<qint64> chunkSize(QByteArrayView text)
{
    if (text.isEmpty() || text.size() > 15)
        return std::nullopt;
    qint64 size = 0;
    for (char character : text) {
        int digit = 0;
        if (character >= '0' && character <= '9')
            digit = character - '0';
        else if (character >= 'a' && character <= 'f')
            digit = character - 'a' + 10;
        else if (character >= 'A' && character <= 'F')
            digit = character - 'A' + 10;
        else
            return std::nullopt;
        // "1a" gives 1, then 1 * 16 + 10 = 26.
        size = size * 16 + digit;
    }
    return size;
}

QByteArrayView trimmed(QByteArrayView text)
{
    while (!text.isEmpty() && (text.front() == ' ' || text.front() == '\t'))
        text = text.sliced(1);
    while (!text.isEmpty() && (text.back() == ' ' || text.back() == '\t'))
        text.chop(1);
    return text;
}

} // namespace

HttpResponseDecoder::HttpResponseDecoder(bool bodyless)
    : m_bodyless(bodyless)
{ }

void HttpResponseDecoder::append(QByteArrayView bytes, QByteArray& body)
{
    while (!bytes.isEmpty()) {
        if (m_state == State::Head) {
            // The line is unfinished or too long; an unfinished one waits in m_line for the next
            // call.
            if (!takeLine(bytes))
                return;
            readHeadLine(completedLine());
            m_line.clear();
        } else if (m_state == State::Body) {
            readBody(bytes, body);
        } else {
            return;
        }
    }
}

void HttpResponseDecoder::finishInput()
{
    if (m_state == State::Body && m_framing == BodyFraming::UntilClose)
        m_state = State::Complete;
}

std::optional<QByteArray> HttpResponseDecoder::header(QByteArrayView name) const
{
    for (const auto& [headerName, value] : m_headers) {
        if (headerName.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

bool HttpResponseDecoder::takeLine(QByteArrayView& bytes)
{
    const void* lineFeed = std::memchr(bytes.data(), '\n', size_t(bytes.size()));
    const qsizetype taken = lineFeed ? static_cast<const char*>(lineFeed) - bytes.data() + 1 : bytes.size();
    // The limit includes the line feed and whatever earlier calls gathered, and is checked before
    // anything is stored.
    if (m_line.size() + taken > maximumLineLength) {
        fail(QStringLiteral("The server sent a line that is too long."));
        return false;
    }
    m_line.append(bytes.first(taken));
    bytes = bytes.sliced(taken);
    return lineFeed != nullptr;
}

// Needs a whole line in m_line, ending in a line feed; a carriage return before it is optional.
// The result points into m_line, so it must be used before that is cleared.
QByteArrayView HttpResponseDecoder::completedLine() const
{
    QByteArrayView line(m_line);
    line.chop(1);
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}

void HttpResponseDecoder::readHeadLine(QByteArrayView line)
{
    // Not reset after an interim response, so a run of them shares one limit with the final head.
    m_headLength += line.size();
    if (m_headLength > maximumHeadLength)
        return fail(QStringLiteral("The server sent a response head that is too long."));
    // The shortest valid line has 12 characters: 8 for the version, a space at index 8 and the
    // digits at 9 to 11.
    if (!m_statusRead) {
        // "HTTP/1.1 200 OK": the version, a three-digit status, and an optional reason.
        const bool wellFormed = line.startsWith("HTTP/1.") && line.size() >= 12 && line[8] == ' '
            && isDigits(line.sliced(9, 3)) && (line.size() == 12 || line[12] == ' ');
        if (!wellFormed)
            return fail(QStringLiteral("The server did not answer in HTTP/1.1."));
        m_status = line.sliced(9, 3).toInt();
        m_statusRead = true;
        return;
    }
    if (!line.isEmpty()) {
        const qsizetype colon = line.indexOf(':');
        // Refuses an empty name, a continuation line that starts with a blank, and blanks before
        // the colon. Later colons belong to the value.
        if (colon <= 0 || line.front() == ' ' || line.front() == '\t'
            || trimmed(line.first(colon)) != line.first(colon))
            return fail(QStringLiteral("The server sent a malformed header."));
        m_headers.append({line.first(colon).toByteArray(), trimmed(line.sliced(colon + 1)).toByteArray()});
        return;
    }
    // Has to come before the interim check: 101 lies in that range, but no further HTTP response
    // would follow it.
    if (m_status == 101)
        return fail(QStringLiteral("The server switched to another protocol."));
    if (m_status >= 100 && m_status <= 199) {
        // An interim response; the real one follows.
        m_statusRead = false;
        m_headers.clear();
        return;
    }
    startBody();
}

void HttpResponseDecoder::startBody()
{
    m_state = State::Body;
    if (m_bodyless || m_status == 204 || m_status == 304) {
        m_state = State::Complete;
        return;
    }
    // Looked at before Content-Length, which is ignored when this header is present. "gzip,
    // chunked" is read as chunked.
    if (const std::optional<QByteArray> encoding = header("Transfer-Encoding")) {
        // Chunked only when it is the last coding; otherwise the connection's end ends the body.
        const QByteArray last = encoding->split(',').constLast().trimmed().toLower();
        m_framing = last == "chunked" ? BodyFraming::Chunked : BodyFraming::UntilClose;
        return;
    }
    std::optional<QByteArray> length;
    // Repeated lengths must match as text: "5" twice passes, "5" and "05" do not. Up to 18 digits
    // fit in a signed 64-bit number.
    for (const auto& [name, value] : m_headers) {
        if (name.compare("Content-Length", Qt::CaseInsensitive) != 0)
            continue;
        if (!isDigits(value) || value.size() > 18 || (length && *length != value))
            return fail(QStringLiteral("The server sent a malformed content length."));
        length = value;
    }
    if (!length) {
        m_framing = BodyFraming::UntilClose;
        return;
    }
    m_framing = BodyFraming::Length;
    m_remaining = length->toLongLong();
    // Completed here because readBody() runs only when more bytes arrive, and after an empty body
    // none may come.
    if (m_remaining == 0)
        m_state = State::Complete;
}

void HttpResponseDecoder::readBody(QByteArrayView& bytes, QByteArray& body)
{
    switch (m_framing) {
    case BodyFraming::Length:
        if (takeCounted(bytes, body))
            m_state = State::Complete;
        return;
    case BodyFraming::UntilClose:
        body.append(bytes);
        bytes = {};
        return;
    case BodyFraming::Chunked:
        return readChunked(bytes, body);
    case BodyFraming::None:
        m_state = State::Complete;
        return;
    }
}

// Serves whole bodies and single chunks alike. With 26 bytes remaining and 10 at hand it takes 10,
// leaves 16 and returns false.
bool HttpResponseDecoder::takeCounted(QByteArrayView& bytes, QByteArray& body)
{
    const qsizetype taken = qsizetype(std::min<qint64>(m_remaining, bytes.size()));
    body.append(bytes.first(taken));
    bytes = bytes.sliced(taken);
    m_remaining -= taken;
    return m_remaining == 0;
}

// The steps go Size, Data, DataEnd and back to Size, until a size of 0 leads to Trailer. For "4",
// "abcd", "0" and an empty line, each ended by a line break, 4 bytes are copied, the break after
// them is checked as an empty line, and the last empty line completes the body.
void HttpResponseDecoder::readChunked(QByteArrayView& bytes, QByteArray& body)
{
    while (!bytes.isEmpty() && m_state == State::Body) {
        if (m_chunkStep == ChunkStep::Data) {
            if (takeCounted(bytes, body))
                m_chunkStep = ChunkStep::DataEnd;
            continue;
        }
        if (!takeLine(bytes))
            return;
        const QByteArrayView line = completedLine();
        switch (m_chunkStep) {
        case ChunkStep::Size: {
            // "1a;name=value": the size, then extensions we do not use.
            const qsizetype semicolon = line.indexOf(';');
            const std::optional<qint64> size = chunkSize(trimmed(semicolon < 0 ? line : line.first(semicolon)));
            if (!size)
                return fail(QStringLiteral("The server sent a malformed chunk size."));
            m_remaining = *size;
            m_chunkStep = *size == 0 ? ChunkStep::Trailer : ChunkStep::Data;
            break;
        }
        case ChunkStep::DataEnd:
            if (!line.isEmpty())
                return fail(QStringLiteral("The server sent a chunk longer than its size."));
            m_chunkStep = ChunkStep::Size;
            break;
        case ChunkStep::Trailer:
            // Trailer fields are not used; an empty line ends the body.
            if (line.isEmpty())
                m_state = State::Complete;
            break;
        case ChunkStep::Data:
            break;
        }
        // Only now, since `line` points into it; left in place, it would be joined to the next
        // line.
        m_line.clear();
    }
}

// Body bytes decoded earlier stay in the caller's buffer; only the state tells that the response
// is unusable.
void HttpResponseDecoder::fail(QString malformation)
{
    m_state = State::Malformed;
    m_malformation = std::move(malformation);
}

} // namespace scrivlet
