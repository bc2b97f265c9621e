#include "engines/ModelDownload.h"

#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace scrivlet {

namespace {

constexpr qint64 readPieceBytes = 1 << 20;
// How far the network layer reads ahead of us. Unbounded, a server faster than our writes to disk
// (one on this machine or a fast mirror) piles its answer up in memory, and the network layer
// holds back every readyRead while more keeps arriving: the size and error checks never run.
constexpr qint64 readAheadBytes = 4 * readPieceBytes;
// An error answer's body is not kept; past this much of it the transfer is ended (an endless
// body would otherwise be read to its end).
constexpr qint64 errorBodyLimit = 16 * 1024;

bool isSuccess(int status)
{
    return status >= 200 && status <= 299;
}

bool isRedirect(int status)
{
    return status >= 300 && status <= 399;
}

// The size of the whole file from "Content-Range: bytes 100-999/1000"; 0 when not given.
qint64 totalFromContentRange(const QByteArray& contentRange)
{
    const qsizetype slash = contentRange.lastIndexOf('/');
    if (slash < 0)
        return 0;
    bool ok = false;
    const qint64 total = contentRange.mid(slash + 1).trimmed().toLongLong(&ok);
    return ok ? total : 0;
}

} // namespace

ModelDownload::ModelDownload(QNetworkAccessManager& network, QUrl url, QString filePath,
    std::optional<ModelDownloadResume> resume, QObject* parent)
    : QObject(parent)
    , m_network(network)
    , m_url(std::move(url))
    , m_file(filePath)
    , m_resume(std::move(resume))
{
    // Resume data only counts for the same address and the bytes still in the file.
    if (m_resume && (m_resume->url != m_url || m_resume->bytes <= 0 || QFileInfo(filePath).size() != m_resume->bytes))
        m_resume.reset();
}

ModelDownload::~ModelDownload()
{
    stop();
}

void ModelDownload::start()
{
    QNetworkRequest request(m_url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    // A model file takes minutes; only a broken connection ends it.
    request.setTransferTimeout(0);
    // The file as it is: a compressed answer's length would not be the file's.
    request.setRawHeader("Accept-Encoding", "identity");
    if (m_resume) {
        request.setRawHeader("Range", "bytes=" + QByteArray::number(m_resume->bytes) + "-");
        if (!m_resume->validator.isEmpty())
            request.setRawHeader("If-Range", m_resume->validator);
    }
    m_reply = m_network.get(request);
    m_reply->setReadBufferSize(readAheadBytes);
    connect(m_reply, &QNetworkReply::metaDataChanged, this, &ModelDownload::headersArrived);
    connect(m_reply, &QNetworkReply::readyRead, this, &ModelDownload::readBody);
    connect(m_reply, &QNetworkReply::finished, this, &ModelDownload::end);
    // Qt's own transfer timeout would also end a slow but steady download; this one only ends a
    // silent one.
    m_stallTimer.setSingleShot(true);
    m_stallTimer.setInterval(m_stallTimeout);
    connect(&m_stallTimer, &QTimer::timeout, this, &ModelDownload::stalled, Qt::UniqueConnection);
    connect(m_reply, &QNetworkReply::metaDataChanged, &m_stallTimer, qOverload<>(&QTimer::start));
    m_stallTimer.start();
}

void ModelDownload::stalled()
{
    if (!m_reply)
        return;
    m_stalled = true;
    m_reply->abort();
}

void ModelDownload::stop()
{
    m_stallTimer.stop();
    if (m_reply) {
        QNetworkReply* reply = m_reply;
        m_reply = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    m_file.close();
}

std::optional<ModelDownloadResume> ModelDownload::resumeData() const
{
    if (!m_headersRead)
        return m_resume;
    if (!isSuccess(m_status) || m_written <= 0 || m_writeFailed || m_tooLarge || m_wrongSizeAnnounced)
        return std::nullopt;
    return ModelDownloadResume {.url = m_url, .bytes = m_written, .validator = m_validator};
}

void ModelDownload::readHeaders()
{
    m_headersRead = true;
    m_status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (!isSuccess(m_status))
        return;
    m_validator = m_reply->rawHeader("ETag");
    if (m_validator.isEmpty())
        m_validator = m_reply->rawHeader("Last-Modified");
    const qint64 length = m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
    const bool resumed = m_status == 206 && m_resume;
    if (resumed) {
        m_written = m_resume->bytes;
        m_expected = totalFromContentRange(m_reply->rawHeader("Content-Range"));
        if (m_expected <= 0 && length > 0)
            m_expected = m_written + length;
    } else {
        // A fresh download, or a server that sends the whole file again: start from zero.
        m_written = 0;
        m_expected = qMax<qint64>(length, 0);
    }
    // A server that announces another size than the file's has another file: refused before a
    // byte of it is read, and the file on disk is left as it was.
    if (m_expectedSize > 0 && m_expected > 0 && m_expected != m_expectedSize) {
        m_wrongSizeAnnounced = true;
        return;
    }
    m_fileOpen = m_file.open(QIODevice::WriteOnly | (resumed ? QIODevice::Append : QIODevice::Truncate));
    if (!m_fileOpen)
        m_writeFailed = true;
}

void ModelDownload::headersArrived()
{
    // A redirect the network layer follows is no answer yet.
    if (!m_reply || m_headersRead || m_ending
        || isRedirect(m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt()))
        return;
    readHeaders();
    if (m_wrongSizeAnnounced)
        m_reply->abort();
}

void ModelDownload::readBody()
{
    if (!m_reply)
        return;
    if (!m_headersRead)
        readHeaders();
    if (!m_ending)
        m_stallTimer.start();
    if (!isSuccess(m_status)) {
        m_skippedErrorBytes += m_reply->skip(m_reply->bytesAvailable());
        if (m_skippedErrorBytes > errorBodyLimit && !m_ending)
            m_reply->abort();
        return;
    }
    if (m_wrongSizeAnnounced) {
        if (!m_ending)
            m_reply->abort();
        return;
    }
    // One reused buffer: reading everything at once makes a fresh allocation of whatever piled up.
    if (m_buffer.isEmpty())
        m_buffer.resize(readPieceBytes);
    bool wrote = false;
    for (;;) {
        const qint64 count = m_reply->read(m_buffer.data(), m_buffer.size());
        if (count <= 0)
            break;
        if (m_expectedSize > 0 && count > m_expectedSize - m_written)
            m_tooLarge = true;
        if (m_tooLarge || m_writeFailed || m_file.write(m_buffer.constData(), count) != count) {
            m_writeFailed = m_writeFailed || !m_tooLarge;
            // Inside end() the transfer is over already; elsewhere stop it now.
            if (!m_ending)
                m_reply->abort();
            return;
        }
        m_written += count;
        wrote = true;
    }
    if (wrote)
        emit progress(m_written, m_expected);
}

void ModelDownload::end()
{
    if (!m_reply || m_ending)
        return;
    m_ending = true;
    m_stallTimer.stop();
    readBody();
    if (!m_reply)
        return;
    if (!m_headersRead)
        readHeaders();
    const QNetworkReply::NetworkError error = m_reply->error();
    const QString errorText = m_reply->errorString();
    const bool chunked = m_reply->rawHeader("Transfer-Encoding").toLower().contains("chunked");
    m_reply->disconnect(this);
    m_reply->deleteLater();
    m_reply = nullptr;
    const bool flushed = !m_fileOpen || m_file.flush();
    const QString fileError = m_file.errorString();
    m_file.close();

    using Kind = ModelDownloadFailure::Kind;
    if (m_wrongSizeAnnounced) {
        emit failed({.kind = Kind::WrongSize, .sizeSent = m_expected});
        return;
    }
    if (m_tooLarge) {
        emit failed({.kind = Kind::WrongSize, .sizeSent = std::nullopt});
        return;
    }
    if (m_writeFailed || !flushed) {
        emit failed({.kind = Kind::Broken, .description = fileError});
        return;
    }
    const bool ended = m_status > 0 && (!isSuccess(m_status) || error == QNetworkReply::NoError);
    // A server that said nothing of the size and ended its chunked answer short of the file's has
    // sent all it has of another file. (An answer that ends with the connection cannot be told from
    // a connection that broke: it is kept for a resume below.)
    if (ended && isSuccess(m_status) && m_expected <= 0 && m_expectedSize > 0 && m_written < m_expectedSize
        && chunked) {
        emit failed({.kind = Kind::WrongSize, .sizeSent = m_written});
        return;
    }
    // A connection closed before the announced (or the file's) length arrived is no finished
    // download, even when the network layer reports no error (it may, for a close that races the
    // last read): what came is kept for a resume.
    const qint64 whole = m_expected > 0 ? m_expected : m_expectedSize;
    const bool cutShort = isSuccess(m_status) && whole > 0 && m_written < whole;
    if (ended && !cutShort) {
        emit finished(m_status);
        return;
    }
    if (cutShort && error == QNetworkReply::NoError) {
        emit failed({.kind = Kind::Broken,
            .description = QStringLiteral("The connection closed before the download finished."),
            .resume = resumeData()});
        return;
    }
    const bool offline = error == QNetworkReply::NetworkSessionFailedError
        || error == QNetworkReply::TemporaryNetworkFailureError || error == QNetworkReply::HostNotFoundError;
    emit failed({.kind = m_stalled ? Kind::Stalled
            : offline              ? Kind::Offline
                                   : Kind::Broken,
        .description = errorText,
        .resume = resumeData()});
}

} // namespace scrivlet
