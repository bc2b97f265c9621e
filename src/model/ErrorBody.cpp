/*
 * Finds a short text to show in the body of a failed HTTP response. errorMessage() tries the
 * readings in order: a message in JSON, the title of a web page, then the first bytes as plain
 * text. JSON that holds no known message falls through to the later steps instead of giving an
 * empty result.
 */
#include "model/ErrorBody.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace scrivlet {

namespace {

constexpr qsizetype rawTextLimit = 300;
constexpr qsizetype htmlSniffLimit = 1024;
constexpr qsizetype titleLimit = 120;

std::optional<QString> stringMember(const nlohmann::json& object, const char* name)
{
    const auto found = object.find(name);
    if (found == object.end() || !found->is_string())
        return std::nullopt;
    return QString::fromStdString(found->get_ref<const std::string&>());
}

std::optional<QString> nestedErrorMessage(const nlohmann::json& object)
{
    const auto error = object.find("error");
    if (error == object.end() || !error->is_object())
        return std::nullopt;
    return stringMember(*error, "message");
}

// A nested error.message wins over the plain strings, which are tried in the order listed. An
// array counts only if all its elements are objects, and only its first one is searched.
std::optional<QString> messageInJson(const nlohmann::json& body)
{
    if (body.is_object()) {
        if (auto message = nestedErrorMessage(body))
            return message;
        for (const char* name : {"error", "message", "detail"}) {
            if (auto message = stringMember(body, name))
                return message;
        }
        return std::nullopt;
    }
    const auto isObject = [](const nlohmann::json& element) { return element.is_object(); };
    if (body.is_array() && !body.empty() && std::all_of(body.begin(), body.end(), isObject))
        return nestedErrorMessage(body.front());
    return std::nullopt;
}

// Whether the body is a web page (a proxy's or a server's own error page) rather than a message.
bool isHtml(QByteArrayView body)
{
    const QByteArray start = body.first(std::min(body.size(), htmlSniffLimit)).toByteArray().trimmed().toLower();
    return start.startsWith("<!doctype html") || start.startsWith("<html")
        || (start.startsWith('<') && (start.contains("<head") || start.contains("<body") || start.contains("<title")));
}

// The title of a web page as plain text: the few entities titles use decoded, white space
// collapsed, bounded. Empty when there is none.
QString htmlTitle(QByteArrayView body)
{
    // Lowercasing bytes changes ASCII letters only and keeps the length, so positions found in
    // this copy are valid in `body`.
    const QByteArray lowered = body.toByteArray().toLower();
    const qsizetype open = lowered.indexOf("<title");
    const qsizetype start = open < 0 ? -1 : lowered.indexOf('>', open);
    const qsizetype end = start < 0 ? -1 : lowered.indexOf("</title", start);
    if (end < 0)
        return {};
    QString title = QString::fromUtf8(body.sliced(start + 1, end - start - 1)).simplified();
    // "&amp;" comes last: "&amp;lt;" must end as the text "&lt;", and decoding the ampersand first
    // would turn it into "<".
    static const std::pair<const char*, const char*> entities[] = {{"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""},
        {"&#39;", "'"}, {"&apos;", "'"}, {"&nbsp;", " "}, {"&amp;", "&"}};
    for (const auto& [entity, character] : entities)
        title.replace(QLatin1String(entity), QLatin1String(character));
    // The ellipsis counts towards the limit: 119 characters plus one.
    return title.size() > titleLimit ? title.first(titleLimit - 1) + QChar(0x2026) : title;
}

} // namespace

QString errorMessage(QByteArrayView body)
{
    // With exceptions turned off, invalid JSON gives a discarded value.
    const auto json = nlohmann::json::parse(body.begin(), body.end(), nullptr, false);
    if (!json.is_discarded()) {
        if (auto message = messageInJson(json))
            return *message;
    }
    // A page's markup means nothing to the user; its title may.
    if (isHtml(body))
        return htmlTitle(body);
    // The limit counts bytes, before decoding and trimming.
    return QString::fromUtf8(body.first(std::min(body.size(), rawTextLimit))).trimmed();
}

} // namespace scrivlet
