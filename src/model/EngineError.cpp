/*
 * Makes the error values for failed requests and turns them into the sentence the user reads. Each
 * factory sets its kind and only the payloads that kind needs; the others keep their defaults, so
 * two errors made from the same values compare equal. message() picks the wording by kind and
 * reads those payloads back, so a factory and its case have to be changed together.
 */
#include "model/EngineError.h"

namespace scrivlet {

EngineError EngineError::missingKey(const QString& provider)
{
    return {.kind = Kind::MissingKey, .provider = provider};
}

EngineError EngineError::missingModel(const QString& provider)
{
    return {.kind = Kind::MissingModel, .provider = provider};
}

EngineError EngineError::badUrl(const QString& address)
{
    return {.kind = Kind::BadUrl, .address = address};
}

EngineError EngineError::http(int status, const QString& message, const QString& provider)
{
    return {.kind = Kind::Http, .provider = provider, .text = message, .status = status};
}

EngineError EngineError::unreachable(const QString& host, bool isLocalServer)
{
    return {.kind = Kind::Unreachable, .host = host, .isLocalServer = isLocalServer};
}

EngineError EngineError::modelNotDownloaded(const QString& name)
{
    return {.kind = Kind::ModelNotDownloaded, .name = name};
}

EngineError EngineError::modelLoadFailed(const QString& name)
{
    return {.kind = Kind::ModelLoadFailed, .name = name};
}

// The model's name travels in `name`, not in `provider`, and message() reads it from there. The
// limit comes first in the arguments but second in the sentence.
EngineError EngineError::textTooLong(qint64 limitWords, const QString& model)
{
    return {.kind = Kind::TextTooLong, .name = model, .limitWords = limitWords};
}

EngineError EngineError::onDeviceUnavailable(const QString& reason)
{
    return {.kind = Kind::OnDeviceUnavailable, .text = reason};
}

EngineError EngineError::generationFailed(const QString& message)
{
    return {.kind = Kind::GenerationFailed, .text = message};
}

EngineError EngineError::emptyReply()
{
    return {.kind = Kind::EmptyReply};
}

EngineError EngineError::truncated()
{
    return {.kind = Kind::Truncated};
}

QString EngineError::message() const
{
    switch (kind) {
    case Kind::MissingKey:
        return QStringLiteral("Add your %1 API key in Settings › Providers.").arg(provider);
    case Kind::MissingModel:
        return QStringLiteral("Pick a %1 model in Settings › Providers.").arg(provider);
    case Kind::BadUrl:
        return QStringLiteral("“%1” isn’t a valid address.").arg(address);
    case Kind::Http:
        // The statuses with their own wording are tested first; 401 and 403 share one. In all four
        // outcomes the server's own message follows at the end.
        if (status == 401 || status == 403)
            return provider + QStringLiteral(" didn’t accept your API key. ") + text;
        if (status == 404)
            return provider + QStringLiteral(" couldn’t find that model. ") + text;
        if (status == 429)
            return provider + QStringLiteral(" says you’ve hit a rate limit or run out of credit. ") + text;
        // arg() fills the literal before the server's text is appended, so a "%1" inside that text
        // is left alone. A status of 500 gives " returned an error (500). " after the provider's
        // name.
        return provider + QStringLiteral(" returned an error (%1). ").arg(status) + text;
    case Kind::Unreachable:
        return isLocalServer ? QStringLiteral("Couldn’t reach %1. Make sure the server is running.").arg(host)
                             : QStringLiteral("Couldn’t reach %1. Check your internet connection.").arg(host);
    case Kind::ModelNotDownloaded:
        return name + QStringLiteral(" isn’t downloaded yet. Get it in Settings › Models.");
    case Kind::ModelLoadFailed:
        return name + QStringLiteral(" couldn’t be loaded. The file may be damaged; delete it and download it again.");
    case Kind::TextTooLong:
        // One pass of arg(): a "%2" inside the model name must stay as typed.
        return QStringLiteral("That’s a lot of text for %1. Select fewer than %2 words, or use a provider.")
            .arg(name, QString::number(limitWords));
    case Kind::OnDeviceUnavailable:
    case Kind::GenerationFailed:
        return text;
    case Kind::EmptyReply:
        return QStringLiteral("The model didn’t send anything back. Try again or pick another model.");
    case Kind::Truncated:
        return QStringLiteral("The reply was cut short, so nothing was replaced. Try a shorter selection.");
    }
    // Reached only if `kind` holds a value outside the enum. The switch has no default case, so a
    // compiler can warn when a new kind is left out of it.
    return text;
}

} // namespace scrivlet
