#pragma once

#include "model/TextEngine.h"

#include <QStringList>

namespace scrivlet::test {

// What one read of an engine's stream delivered.
struct StreamRecording
{
    bool done = false;
    QStringList pieces;
    std::optional<StreamFailure> failure;

    QString text() const { return pieces.join(QString()); }
};

// Reads the whole stream into `recording` (which must outlive the read), or only its first
// `dropAfter` pieces, after which the stream is dropped. Wait with QTRY_VERIFY(recording.done).
inline QCoro::Task<> record(StreamRecording& recording, TextEngine& engine, GenerationRequest request,
    CancelToken token = {}, qsizetype dropAfter = -1)
{
    {
        TextStream stream = engine.stream(std::move(request), std::move(token));
        QCORO_FOREACH(const StreamItem& item, stream)
        {
            if (const auto* failure = std::get_if<StreamFailure>(&item)) {
                recording.failure = *failure;
                break;
            }
            recording.pieces.append(std::get<QString>(item));
            if (recording.pieces.size() == dropAfter)
                break;
        }
    }
    recording.done = true;
}

} // namespace scrivlet::test
