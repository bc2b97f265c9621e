#pragma once

#include <QString>

namespace scrivlet {

// Turns the cumulative snapshots of an on-device reply (each the whole reply so far) into the
// pieces that extend it. A snapshot that does not begin with the previous one (the model rewrote
// earlier text) gives nothing, and the rewrite is not sent again; either way it becomes the
// previous one. Characters are user-perceived characters compared under canonical equivalence.
class OnDeviceSnapshots
{
public:
    // The piece this snapshot adds; empty when it adds nothing.
    QString next(const QString& content);

private:
    QString m_previous;
};

} // namespace scrivlet
