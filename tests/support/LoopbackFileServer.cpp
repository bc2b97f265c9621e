#include "LoopbackFileServer.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <unistd.h>

namespace scrivlet::test {

namespace {

constexpr qint64 pieceBytes = 65536;

// send() may take only part of the data, hence the loop. MSG_NOSIGNAL turns a client that hung up
// into a failed call instead of a SIGPIPE.
bool sendAll(int socket, const char* data, qint64 size)
{
    while (size > 0) {
        const ssize_t sent = ::send(socket, data, size_t(size), MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        data += sent;
        size -= sent;
    }
    return true;
}

// The first offset of "Range: bytes=N-", or -1.
qint64 rangeStart(const QByteArray& range)
{
    if (!range.startsWith("bytes=") || !range.endsWith('-'))
        return -1;
    bool ok = false;
    // For "bytes=100-" this takes 3 characters from position 6, "100". A closed range such as
    // "bytes=0-99" was already turned away above, so it gets the whole file.
    const qint64 start = range.mid(6, range.size() - 7).toLongLong(&ok);
    return ok ? start : -1;
}

} // namespace

// The size is read through m_filePath because the parameter has been moved from; m_filePath must
// therefore stay declared before m_fileSize.
LoopbackFileServer::LoopbackFileServer(QString filePath)
    : m_filePath(std::move(filePath))
    , m_fileSize(QFileInfo(m_filePath).size())
{
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose a free one, which getsockname() reads back below, so url() is
    // usable once the constructor returns.
    address.sin_port = 0;
    ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(m_listener, 16);
    socklen_t length = sizeof address;
    ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    m_acceptor = std::thread([this] { acceptConnections(); });
}

LoopbackFileServer::~LoopbackFileServer()
{
    // The shutdown wakes the acceptor out of accept4(). It is joined before the listener closes,
    // and after that no connection can be added, so m_connections can be walked without the lock.
    m_stopping = true;
    ::shutdown(m_listener, SHUT_RDWR);
    m_acceptor.join();
    ::close(m_listener);
    {
        // Held only for this block: each serve() takes the lock to remove its socket, so joining
        // while holding it would deadlock.
        const std::lock_guard lock(m_lock);
        for (const int socket : m_openSockets)
            ::shutdown(socket, SHUT_RDWR);
    }
    for (std::thread& connection : m_connections)
        connection.join();
}

void LoopbackFileServer::serveFile(const QString& filePath)
{
    const std::lock_guard lock(m_lock);
    m_filePath = filePath;
    m_fileSize = QFileInfo(filePath).size();
}

QString LoopbackFileServer::url(const QString& name) const
{
    // The name is free to choose, since serve() ignores the requested path.
    return QStringLiteral("http://127.0.0.1:%1/%2").arg(m_port).arg(name);
}

QList<QByteArray> LoopbackFileServer::rangeHeaders() const
{
    const std::lock_guard lock(m_lock);
    return m_rangeHeaders;
}

int LoopbackFileServer::requestCount() const
{
    const std::lock_guard lock(m_lock);
    return int(m_rangeHeaders.size());
}

void LoopbackFileServer::acceptConnections()
{
    while (!m_stopping) {
        const int socket = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (socket < 0)
            return;
        // Registers the socket before its thread exists, and keeps serve() from removing it until
        // the thread is stored.
        const std::lock_guard lock(m_lock);
        m_openSockets.push_back(socket);
        m_connections.emplace_back([this, socket] { serve(socket); });
    }
}

void LoopbackFileServer::serve(int socket)
{
    QByteArray request;
    char buffer[4096];
    while (!request.contains("\r\n\r\n") && request.size() < 65536) {
        const ssize_t received = ::recv(socket, buffer, sizeof buffer, 0);
        if (received <= 0)
            break;
        request.append(buffer, received);
    }
    QByteArray range;
    for (const QByteArray& line : request.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (trimmed.toLower().startsWith("range:"))
            range = trimmed.mid(6).trimmed();
    }
    QString filePath;
    qint64 fileSize = 0;
    {
        const std::lock_guard lock(m_lock);
        // A request without the header adds an empty entry, so that requestCount() can use the
        // list's length.
        m_rangeHeaders.append(range);
        // Copied so the transfer runs without the lock and a later serveFile() affects only later
        // requests.
        filePath = m_filePath;
        fileSize = m_fileSize;
    }

    if (m_missing) {
        const QByteArray body = "Not found\n";
        const QByteArray head = "HTTP/1.1 404 Not Found\r\nContent-Type: text/plain\r\nContent-Length: "
            + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n";
        sendAll(socket, head.constData(), head.size()) && sendAll(socket, body.constData(), body.size());
    } else {
        const qint64 start = m_rangesSupported ? rangeStart(range) : -1;
        QByteArray head;
        qint64 from = 0;
        // With 1000 bytes, "bytes=400-" gives "bytes 400-999/1000" and a length of 600. A start at
        // or past the end gets a 200 with the whole file, not a 416.
        if (start >= 0 && start < fileSize) {
            from = start;
            head = "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes " + QByteArray::number(start) + "-"
                + QByteArray::number(fileSize - 1) + "/" + QByteArray::number(fileSize) + "\r\n";
        } else {
            head = "HTTP/1.1 200 OK\r\n";
        }
        // The length promises the full remainder even when sendBody() will stop early, which is
        // how a client can tell that the body was cut.
        head += "Content-Type: application/octet-stream\r\nContent-Length: " + QByteArray::number(fileSize - from)
            + "\r\nETag: \"pattern-1\"\r\n" + (m_rangesSupported ? "Accept-Ranges: bytes\r\n" : "")
            + "Connection: close\r\n\r\n";
        if (sendAll(socket, head.constData(), head.size()))
            sendBody(socket, filePath, fileSize, from, fileSize - from);
    }
    ::shutdown(socket, SHUT_WR);
    // Let the client read everything before the socket goes.
    while (::recv(socket, buffer, sizeof buffer, 0) > 0) { }
    // Removing and closing under one lock keeps the destructor from shutting down a descriptor
    // number that has since been reused.
    const std::lock_guard lock(m_lock);
    std::erase(m_openSockets, socket);
    ::close(socket);
}

bool LoopbackFileServer::sendBody(int socket, const QString& filePath, qint64 fileSize, qint64 from, qint64 count)
{
    const int file = ::open(QFile::encodeName(filePath).constData(), O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return false;
    // Taking the value resets it, so just one body is cut and a retry gets through; 0 cuts right
    // after the headers.
    const qint64 dropAfter = m_dropAfter.exchange(-1);
    if (dropAfter >= 0)
        count = std::min(count, dropAfter);
    // Also used once. The connection stays open after these bytes, because serve() ends its
    // sending side only when this function returns.
    const qint64 stallAfter = m_stallAfter.exchange(-1);
    if (stallAfter >= 0)
        count = std::min(count, stallAfter);
    // Half of the whole file, not of the requested range, so a resume from beyond it never meets
    // the wrong byte.
    const qint64 middle = fileSize / 2;
    const bool plain = !m_wrongBytes && m_delayPerPiece == 0;
    bool ok = true;
    QByteArray piece(pieceBytes, Qt::Uninitialized);
    off_t offset = from;
    while (ok && count > 0 && !m_stopping) {
        if (plain) {
            // sendfile() advances offset itself. A result of 0, when the file is shorter than
            // expected, ends the loop as a failure.
            const ssize_t sent = ::sendfile(socket, file, &offset, size_t(std::min<qint64>(count, 1 << 30)));
            ok = sent > 0;
            count -= std::max<ssize_t>(sent, 0);
            continue;
        }
        if (const qint64 delay = m_delayPerPiece; delay > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        const ssize_t read = ::pread(file, piece.data(), size_t(std::min(count, pieceBytes)), offset);
        if (read <= 0)
            break;
        // In a 200000-byte file sent from 0, the middle is 100000. The second piece starts at
        // 65536, so its byte 34464 is inverted.
        if (m_wrongBytes && offset <= middle && middle < offset + read)
            piece[qsizetype(middle - offset)] = char(~piece[qsizetype(middle - offset)]);
        ok = sendAll(socket, piece.constData(), read);
        offset += read;
        count -= read;
    }
    ::close(file);
    if (stallAfter >= 0) {
        // Silent from here on, until the client gives up (or the server stops).
        char ignored[256];
        while (!m_stopping && ::recv(socket, ignored, sizeof ignored, 0) > 0) { }
        return false;
    }
    return ok;
}

QString writePatternFile(const QString& path, qint64 size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray block(1 << 20, Qt::Uninitialized);
    // A fixed seed makes equal sizes give equal bytes. It must not be zero, or the shifts and XORs
    // below would produce only zeros.
    quint64 state = 0x9E3779B97F4A7C15ULL;
    for (qint64 written = 0; written < size;) {
        auto* words = reinterpret_cast<quint64*>(block.data());
        for (qsizetype index = 0; index < block.size() / 8; ++index) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            words[index] = state;
        }
        // The last block is generated in full but written and hashed only as far as size; 1.5 MiB
        // takes 1048576 bytes, then 524288.
        const qint64 count = std::min<qint64>(block.size(), size - written);
        if (file.write(block.constData(), count) != count)
            return {};
        hash.addData(QByteArrayView(block.constData(), count));
        written += count;
    }
    return QString::fromLatin1(hash.result().toHex());
}

} // namespace scrivlet::test
