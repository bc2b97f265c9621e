#pragma once

#include <QString>

namespace scrivlet {

// The twelve ways a request can fail, each with the exact message the user sees. Two errors are
// equal when their case and every payload value are equal; a payload a case does not use stays
// empty. A cancellation is never an EngineError.
struct EngineError
{
    enum class Kind {
        MissingKey,
        MissingModel,
        BadUrl,
        Http,
        Unreachable,
        ModelNotDownloaded,
        ModelLoadFailed,
        TextTooLong,
        OnDeviceUnavailable,
        GenerationFailed,
        EmptyReply,
        Truncated,
    };

    Kind kind = Kind::GenerationFailed;
    // provider name (missingKey, missingModel, http); model name (modelNotDownloaded,
    // modelLoadFailed, textTooLong); the address (badURL); host (unreachable); the whole message
    // (onDeviceUnavailable, generationFailed); the server's message (http).
    QString provider;
    QString name;
    QString address;
    QString host;
    QString text;
    int status = 0;
    qint64 limitWords = 0;
    bool isLocalServer = false;

    static EngineError missingKey(const QString& provider);
    static EngineError missingModel(const QString& provider);
    static EngineError badUrl(const QString& address);
    static EngineError http(int status, const QString& message, const QString& provider);
    static EngineError unreachable(const QString& host, bool isLocalServer);
    static EngineError modelNotDownloaded(const QString& name);
    static EngineError modelLoadFailed(const QString& name);
    static EngineError textTooLong(qint64 limitWords, const QString& model);
    static EngineError onDeviceUnavailable(const QString& reason);
    static EngineError generationFailed(const QString& message);
    static EngineError emptyReply();
    static EngineError truncated();

    // The text shown to the user in toasts, alerts, the preview and the panes.
    QString message() const;

    bool operator==(const EngineError&) const = default;
};

} // namespace scrivlet
