/*
 * Turns requests between two copies of the program, and the answers to them, into single lines of
 * JSON and back. A new start builds a request, writes it as a line, and reads the process id from
 * the acknowledgement. Reading is strict: a line that departs from the expected form gives no
 * request at all, rather than a partly filled one.
 */
#include "shell/InstanceRequest.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace scrivlet {

namespace {

std::optional<QJsonObject> jsonObject(const QByteArray& line)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(line.trimmed(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

} // namespace

InstanceRequest InstanceRequest::forStart(const QStringList& urls, const QString& startupId)
{
    InstanceRequest request;
    request.urls = urls;
    request.startupId = startupId;
    request.reopen = urls.isEmpty();
    return request;
}

InstanceRequest InstanceRequest::quitRequest()
{
    InstanceRequest request;
    request.quit = true;
    return request;
}

QByteArray InstanceRequest::toJsonLine() const
{
    QJsonObject object;
    // Writes one kind only, quit before reopen before links, because the reader refuses a line
    // that names two.
    if (quit)
        object.insert(QStringLiteral("quit"), true);
    else if (reopen)
        object.insert(QStringLiteral("reopen"), true);
    else
        object.insert(QStringLiteral("urls"), QJsonArray::fromStringList(urls));
    if (!startupId.isEmpty())
        object.insert(QStringLiteral("startupId"), startupId);
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

std::optional<InstanceRequest> InstanceRequest::fromJsonLine(const QByteArray& line)
{
    const std::optional<QJsonObject> object = jsonObject(line);
    if (!object)
        return std::nullopt;
    InstanceRequest request;
    // Counts the request members seen; startupId is an extra and does not count. A line with both
    // urls and quit reaches 2 and is refused, and one with only startupId stays at 0 and is
    // refused too.
    int kinds = 0;
    for (auto member = object->begin(); member != object->end(); ++member) {
        const QString& key = member.key();
        const QJsonValue value = member.value();
        if (key == QLatin1String("urls")) {
            if (!value.isArray())
                return std::nullopt;
            for (const QJsonValue url : value.toArray()) {
                if (!url.isString())
                    return std::nullopt;
                request.urls.append(url.toString());
            }
            ++kinds;
        } else if (key == QLatin1String("reopen") || key == QLatin1String("quit")) {
            // The value must be true itself: false, 1 or "true" refuses the whole line.
            if (value != QJsonValue(true))
                return std::nullopt;
            (key == QLatin1String("quit") ? request.quit : request.reopen) = true;
            ++kinds;
        } else if (key == QLatin1String("startupId")) {
            if (!value.isString())
                return std::nullopt;
            request.startupId = value.toString();
        } else {
            // An unknown member refuses the line, so a member added to the writer must also be
            // added here.
            return std::nullopt;
        }
    }
    if (kinds != 1)
        return std::nullopt;
    return request;
}

QByteArray instanceAcknowledgement(qint64 pid)
{
    const QJsonObject object {{QStringLiteral("ok"), true}, {QStringLiteral("pid"), pid}};
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

std::optional<qint64> pidFromAcknowledgement(const QByteArray& line)
{
    const std::optional<QJsonObject> object = jsonObject(line);
    // A missing "ok" reads as undefined, which is not equal to true.
    if (!object || object->value(QStringLiteral("ok")) != QJsonValue(true))
        return std::nullopt;
    const QJsonValue pid = object->value(QStringLiteral("pid"));
    // Refuses text, zero, negative numbers and fractions: 12.5 has no exact integer, so
    // toInteger() gives 0 and the comparison fails.
    if (!pid.isDouble() || pid.toDouble() < 1 || pid.toDouble() != double(pid.toInteger()))
        return std::nullopt;
    return pid.toInteger();
}

} // namespace scrivlet
