#pragma once

#include <QByteArray>
#include <QFile>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <chrono>

#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

namespace scrivlet {

// What a stopped download leaves to continue from: the bytes already in its file and what the
// server said identifies that version of the file (sent back as If-Range, so a changed file starts
// over). Only ever handed back to a ModelDownload of the same file.
struct ModelDownloadResume
{
    QUrl url;
    qint64 bytes = 0;
    QByteArray validator;

    bool operator==(const ModelDownloadResume&) const = default;
};

// How a transfer ended without a complete file.
struct ModelDownloadFailure
{
    enum class Kind {
        Broken, // the connection failed otherwise, or the file could not be written
        Offline, // the network is down
        Stalled, // the server sent nothing for the stall time
        WrongSize, // the server announced or sent another size than the file's
    };

    Kind kind = Kind::Broken;
    // Broken: the transport's or the file's own words.
    QString description;
    // WrongSize: the size the server announced, or sent before its answer ended; none when it sent
    // more than the file's size without saying how much.
    std::optional<qint64> sizeSent;
    // Present when the file holds bytes a later download can continue from.
    std::optional<ModelDownloadResume> resume;
};

// One HTTP transfer of a model file into `filePath`, written as the data arrives. With resume data
// it asks for the rest with a Range request and appends; a server that answers with the whole file
// instead is read from the start again. Signals arrive on the thread that made it (the main one).
class ModelDownload : public QObject
{
    Q_OBJECT

public:
    ModelDownload(QNetworkAccessManager& network, QUrl url, QString filePath,
        std::optional<ModelDownloadResume> resume = std::nullopt, QObject* parent = nullptr);
    ~ModelDownload() override;

    // The file's exact size (the catalog pins each model's). A transfer that announces another size
    // fails before any of its body is read; one that runs past it is stopped there; one whose
    // server ends it short without having announced a size fails too. All fail as WrongSize,
    // without resume data. 0, the default: any size.
    void setExpectedSize(qint64 bytes) { m_expectedSize = bytes; }
    // A transfer that receives nothing for this long (60 s by default) is stopped and fails as
    // stalled, with resume data for what it wrote.
    void setStallTimeout(std::chrono::milliseconds timeout) { m_stallTimeout = timeout; }

    void start();
    // Stops the transfer; no signal follows. The file keeps what was written.
    void stop();
    // What a later download can continue from, or none when nothing usable was written.
    std::optional<ModelDownloadResume> resumeData() const;

signals:
    // Bytes in the file so far and the expected size of the whole file (0 when unknown).
    void progress(qint64 written, qint64 expected);
    // The transfer ended with an HTTP answer. With a status from 200 to 299 the file is complete
    // and closed; with any other status the body was not kept (and at most 16 KiB of it read).
    void finished(int status);
    // The transfer broke off (no signal when stopped on purpose).
    void failed(ModelDownloadFailure failure);

private:
    void readHeaders();
    void headersArrived();
    void readBody();
    void end();
    void stalled();

    QNetworkAccessManager& m_network;
    QUrl m_url;
    QFile m_file;
    QByteArray m_buffer;
    std::optional<ModelDownloadResume> m_resume;
    QPointer<QNetworkReply> m_reply;
    QTimer m_stallTimer;
    std::chrono::milliseconds m_stallTimeout {std::chrono::seconds(60)};
    qint64 m_skippedErrorBytes = 0;
    bool m_stalled = false;
    QByteArray m_validator;
    qint64 m_written = 0;
    qint64 m_expected = 0;
    qint64 m_expectedSize = 0;
    int m_status = 0;
    bool m_headersRead = false;
    bool m_fileOpen = false;
    bool m_writeFailed = false;
    bool m_tooLarge = false;
    bool m_wrongSizeAnnounced = false;
    bool m_ending = false;
};

} // namespace scrivlet
