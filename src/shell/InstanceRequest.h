#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include <optional>

namespace scrivlet {

// What a newly started copy of the program asks of the copy that already runs: open links, come
// forward (a start without links), or quit (the installer, before it replaces the program).
// Travels as one line of JSON.
struct InstanceRequest
{
    QStringList urls;
    // The desktop's startup-notification id of the new start, so the running copy's window can
    // end the launch feedback; empty when there was none.
    QString startupId;
    bool reopen = false;
    bool quit = false;

    static InstanceRequest forStart(const QStringList& urls, const QString& startupId);
    static InstanceRequest quitRequest();

    // One line: the JSON object and "\n".
    QByteArray toJsonLine() const;
    // None for anything but a JSON object naming exactly one of the three requests with members
    // of the right types.
    static std::optional<InstanceRequest> fromJsonLine(const QByteArray& line);

    bool operator==(const InstanceRequest&) const = default;
};

// The running copy's answer to every request it accepted: {"ok":true,"pid":N}.
QByteArray instanceAcknowledgement(qint64 pid);
// The process id in an acknowledgement; none for anything else.
std::optional<qint64> pidFromAcknowledgement(const QByteArray& line);

} // namespace scrivlet

Q_DECLARE_METATYPE(scrivlet::InstanceRequest)
