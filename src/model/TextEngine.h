#pragma once

#include "core/CancelToken.h"
#include "core/Expected.h"
#include "model/EngineError.h"
#include "model/GenerationRequest.h"

#include <QCoroAsyncGenerator>
#include <QCoroTask>
#include <QString>

#include <variant>

namespace scrivlet {

// The consumer cancelled, or dropped, the stream. Never shown to the user.
struct StreamCancelled
{
    bool operator==(const StreamCancelled&) const = default;
};

// A transport failure an engine did not translate into an EngineError: the Qt network error code
// (QNetworkReply::NetworkError) and its text. `timedOut` tells our own transfer timeout apart from a
// cancellation, which Qt reports with the same code; `wholeTransfer` tells that it was the limit
// on the whole transfer that ran out, not the wait for more data.
struct TransportError
{
    int networkError = 0;
    bool timedOut = false;
    QString message;
    bool wholeTransfer = false;

    bool operator==(const TransportError&) const = default;
};

// How a stream can end other than normally.
using StreamFailure = std::variant<EngineError, StreamCancelled, TransportError>;

// The text a failure shows the user (a cancellation shows nothing).
QString userMessage(const StreamFailure& failure);

// One element of a reply stream: a text piece, or — always last — the failure that ended it.
using StreamItem = std::variant<QString, StreamFailure>;

// The reply of an engine: an asynchronous generator of pieces in order; their concatenation is
// the reply. It ends after its last piece, or with one StreamFailure item. Reading it:
//
//     TextStream stream = engine.stream(request, token);
//     QCORO_FOREACH(const StreamItem& item, stream) {
//         if (const auto* piece = std::get_if<QString>(&item))
//             session.append(*piece);
//         else
//             co_return std::get<StreamFailure>(item);
//     }
//
// The work starts when the stream is first read. When `token` is cancelled, or the consumer drops
// the generator, the engine stops: its coroutine frame is destroyed, and each engine ties its
// network reply or decode loop to that (the RAII guards in its frame).
using TextStream = QCoro::AsyncGenerator<StreamItem>;

// The longest reply a reader keeps of `request`: a rewrite of the text is a few times its length
// at most, so a generous multiple of the prompt (never less than a long answer to a short one),
// and never more than an absolute cap whatever the prompt. A server that streams on past it is
// not writing a rewrite: the reader stops and fails with replyTooLong().
qsizetype replyLengthLimit(const GenerationRequest& request);
EngineError replyTooLong();

// Every model the program talks to, behind one operation.
class TextEngine
{
public:
    virtual ~TextEngine() = default;

    virtual TextStream stream(GenerationRequest request, CancelToken token) = 0;

    // Reads the whole stream and returns the pieces joined; any failure passes through unchanged
    // and the pieces gathered so far are dropped. A reply past replyLengthLimit() fails with
    // replyTooLong().
    QCoro::Task<Expected<QString, StreamFailure>> complete(GenerationRequest request, CancelToken token);
};

} // namespace scrivlet
