/*
 * Gives a writing action its shown name, its stored JSON form and its hash. toJson() and
 * fromJson() must agree on keys and types, and a new field has to be added to both and to qHash().
 * The stored language stays exactly as typed; targetLanguageName() trims it only on reading, and
 * displayName() builds on that.
 */
#include "model/WritingAction.h"

#include "core/UnicodeText.h"

#include <QHashFunctions>

namespace scrivlet {

std::optional<QString> WritingAction::targetLanguageName() const
{
    if (!targetLanguage)
        return std::nullopt;
    QString language = UnicodeText::trimmedWhiteSpace(*targetLanguage);
    if (language.isEmpty())
        return std::nullopt;
    return language;
}

QString WritingAction::displayName() const
{
    // Both tests matter: once the user has edited the placeholder out of the instructions, a
    // language in the name would promise something the prompt no longer asks for.
    if (id != QLatin1String("translate") || !instructions.contains(QLatin1String("{language}")))
        return name;
    if (const std::optional<QString> language = targetLanguageName())
        return QStringLiteral("Translate to ") + *language;
    return name;
}

OrderedJson WritingAction::toJson() const
{
    OrderedJson json = {
        {"id", id.toStdString()},
        {"name", name.toStdString()},
        {"detail", detail.toStdString()},
        {"symbol", symbol.toStdString()},
        {"colorHex", colorHex.toStdString()},
        {"instructions", instructions.toStdString()},
    };
    if (shortcut)
        json["shortcut"] = shortcut->toJson();
    if (engine)
        json["engine"] = engine->toJson();
    json["isBuiltIn"] = isBuiltIn;
    json["isEnabled"] = isEnabled;
    // The raw text is written, so a language of two spaces is stored as it is, although
    // targetLanguageName() reads it as none.
    if (targetLanguage)
        json["targetLanguage"] = targetLanguage->toStdString();
    json["creativity"] = creativity;
    return json;
}

Expected<WritingAction, StoredJsonError> WritingAction::fromJson(const OrderedJson& value)
{
    // The reads inside need no check after each one: the lambda returns a plain action, and
    // readStoredJson() makes the Expected from it.
    return readStoredJson<WritingAction>([&] {
        const StoredJsonObject object(value, "WritingAction");
        WritingAction action;
        action.id = object.string("id");
        action.name = object.string("name");
        action.detail = object.string("detail");
        action.symbol = object.string("symbol");
        action.colorHex = object.string("colorHex");
        action.instructions = object.string("instructions");
        if (const OrderedJson* shortcut = object.optionalMember("shortcut"))
            action.shortcut = KeyCombo::read(*shortcut);
        if (const OrderedJson* engine = object.optionalMember("engine"))
            action.engine = EngineChoice::read(*engine);
        action.isBuiltIn = object.boolean("isBuiltIn");
        action.isEnabled = object.boolean("isEnabled");
        action.targetLanguage = object.optionalString("targetLanguage");
        action.creativity = object.number("creativity");
        return action;
    });
}

size_t qHash(const WritingAction& action, size_t seed)
{
    seed = qHashMulti(seed, action.id, action.name, action.detail, action.symbol, action.colorHex, action.instructions);
    // An absent shortcut still mixes in a marker, so the seed moves on in either case.
    seed = action.shortcut ? qHash(*action.shortcut, seed) : qHashMulti(seed, -1);
    seed = action.engine ? qHash(*action.engine, seed) : qHashMulti(seed, -1);
    // Equality tells an absent language from an empty one, and value_or() alone would hash both
    // alike, hence has_value() beside it.
    seed = qHashMulti(seed, action.isBuiltIn, action.isEnabled, action.targetLanguage.has_value(),
        action.targetLanguage.value_or(QString()), action.creativity);
    return seed;
}

} // namespace scrivlet
