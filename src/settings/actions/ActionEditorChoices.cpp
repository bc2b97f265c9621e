/*
 * Supplies the fixed lists an action can be edited with, and turns an action's field values into
 * the picker entry, caption or label that goes with them. Nothing here can be edited: the tables
 * are built on first use and then kept, and the other results are computed afresh from the
 * arguments on each call. For languages, otherLanguageChoice gives the value to store and
 * pickedLanguage maps a stored value back to a picker entry, so the two must agree on what is in
 * the list. The instructions caption relies on namesLanguage, which keeps its wording in step with
 * that check.
 */
#include "settings/actions/ActionEditorChoices.h"

#include "model/Preferences.h"
#include "shell/AppState.h"

#include <QHash>

namespace scrivlet::ActionEditorChoices {

// Every entry here also needs a row in symbolName's table; a symbol added to this list alone would
// be read out as its raw identifier.
const QStringList& symbols()
{
    // A function-local static is constructed on the first call, so code that runs during static
    // start-up can't meet it unconstructed. The reference handed out stays good until the program
    // exits.
    static const QStringList list {
        QStringLiteral("wand.and.stars"),
        QStringLiteral("sparkles"),
        QStringLiteral("textformat.abc.dottedunderline"),
        QStringLiteral("scissors"),
        QStringLiteral("face.smiling"),
        QStringLiteral("briefcase"),
        QStringLiteral("character.bubble"),
        QStringLiteral("list.bullet"),
        QStringLiteral("envelope"),
        QStringLiteral("bubble.left.and.bubble.right"),
        QStringLiteral("hand.thumbsup"),
        QStringLiteral("lightbulb"),
        QStringLiteral("pencil.line"),
        QStringLiteral("text.quote"),
        QStringLiteral("checklist"),
        QStringLiteral("graduationcap"),
        QStringLiteral("megaphone"),
        QStringLiteral("heart"),
        QStringLiteral("star"),
        QStringLiteral("bolt"),
        QStringLiteral("leaf"),
        QStringLiteral("doc.text"),
        QStringLiteral("number"),
        QStringLiteral("chevron.left.forwardslash.chevron.right"),
        QStringLiteral("text.bubble"),
        QStringLiteral("text.line.first.and.arrowtriangle.forward"),
    };
    return list;
}

QString symbolName(const QString& symbol)
{
    static const QHash<QString, QString> names {
        {QStringLiteral("wand.and.stars"), QStringLiteral("Magic wand")},
        {QStringLiteral("sparkles"), QStringLiteral("Sparkles")},
        {QStringLiteral("textformat.abc.dottedunderline"), QStringLiteral("Spelling")},
        {QStringLiteral("scissors"), QStringLiteral("Scissors")},
        {QStringLiteral("face.smiling"), QStringLiteral("Smiling face")},
        {QStringLiteral("briefcase"), QStringLiteral("Briefcase")},
        {QStringLiteral("character.bubble"), QStringLiteral("Speech bubble with a letter")},
        {QStringLiteral("list.bullet"), QStringLiteral("Bulleted list")},
        {QStringLiteral("envelope"), QStringLiteral("Envelope")},
        {QStringLiteral("bubble.left.and.bubble.right"), QStringLiteral("Conversation")},
        {QStringLiteral("hand.thumbsup"), QStringLiteral("Thumbs up")},
        {QStringLiteral("lightbulb"), QStringLiteral("Light bulb")},
        {QStringLiteral("pencil.line"), QStringLiteral("Pencil")},
        {QStringLiteral("text.quote"), QStringLiteral("Quotation")},
        {QStringLiteral("checklist"), QStringLiteral("Checklist")},
        {QStringLiteral("graduationcap"), QStringLiteral("Graduation cap")},
        {QStringLiteral("megaphone"), QStringLiteral("Megaphone")},
        {QStringLiteral("heart"), QStringLiteral("Heart")},
        {QStringLiteral("star"), QStringLiteral("Star")},
        {QStringLiteral("bolt"), QStringLiteral("Lightning bolt")},
        {QStringLiteral("leaf"), QStringLiteral("Leaf")},
        {QStringLiteral("doc.text"), QStringLiteral("Document")},
        {QStringLiteral("number"), QStringLiteral("Number sign")},
        {QStringLiteral("chevron.left.forwardslash.chevron.right"), QStringLiteral("Code")},
        {QStringLiteral("text.bubble"), QStringLiteral("Text bubble")},
        {QStringLiteral("text.line.first.and.arrowtriangle.forward"), QStringLiteral("Text with an arrow")},
    };
    // The symbol is both the key and the fallback: "bolt" gives "Lightning bolt", while an action
    // holding "moon", which has no row, gets "moon" back and not an empty name.
    return names.value(symbol, symbol);
}

const QStringList& colors()
{
    static const QStringList list {
        QStringLiteral("4F8FF0"),
        QStringLiteral("47AED8"),
        QStringLiteral("3FB38A"),
        QStringLiteral("3FA7A0"),
        QStringLiteral("F0A05A"),
        QStringLiteral("6C7CF0"),
        QStringLiteral("9A7CF0"),
        QStringLiteral("E0699A"),
        QStringLiteral("E5655A"),
        QStringLiteral("8E99A5"),
        QStringLiteral("D4A72C"),
    };
    return list;
}

// pickedLanguage compares these names letter for letter with an action's target language, so
// renaming an entry makes actions that hold the old name show as "Other". "Esperanto" must stay
// out of the list, because otherLanguageChoice uses it as a value that keeps the picker on
// "Other".
const QStringList& languages()
{
    static const QStringList list {
        QStringLiteral("Arabic"),
        QStringLiteral("Bengali"),
        QStringLiteral("Chinese (Simplified)"),
        QStringLiteral("Chinese (Traditional)"),
        QStringLiteral("Czech"),
        QStringLiteral("Danish"),
        QStringLiteral("Dutch"),
        QStringLiteral("English"),
        QStringLiteral("Finnish"),
        QStringLiteral("French"),
        QStringLiteral("German"),
        QStringLiteral("Greek"),
        QStringLiteral("Hebrew"),
        QStringLiteral("Hindi"),
        QStringLiteral("Hungarian"),
        QStringLiteral("Indonesian"),
        QStringLiteral("Italian"),
        QStringLiteral("Japanese"),
        QStringLiteral("Korean"),
        QStringLiteral("Malay"),
        QStringLiteral("Norwegian"),
        QStringLiteral("Polish"),
        QStringLiteral("Portuguese"),
        QStringLiteral("Romanian"),
        QStringLiteral("Russian"),
        QStringLiteral("Spanish"),
        QStringLiteral("Swahili"),
        QStringLiteral("Swedish"),
        QStringLiteral("Tamil"),
        QStringLiteral("Telugu"),
        QStringLiteral("Thai"),
        QStringLiteral("Turkish"),
        QStringLiteral("Ukrainian"),
        QStringLiteral("Urdu"),
        QStringLiteral("Vietnamese"),
    };
    return list;
}

bool namesLanguage(const QString& instructions)
{
    // The match is exact and case-sensitive: "Translate into {language}" counts, "{Language}" and
    // "{ language }" do not.
    return instructions.contains(QLatin1String("{language}"));
}

QString pickedLanguage(const std::optional<QString>& targetLanguage)
{
    // The optional is tested first because reading an empty one is undefined. "German" comes back
    // as "German"; no value, an empty string, "german" and "Esperanto" all fall through to
    // "Other".
    if (targetLanguage && languages().contains(*targetLanguage))
        return *targetLanguage;
    return QString::fromLatin1(otherLanguage);
}

QString otherLanguageChoice(const QString& typedLanguage)
{
    // Only a truly empty string gets the example; blanks are returned as typed. A typed name that
    // is itself listed, such as "French", is returned too, and pickedLanguage then answers
    // "French" and not "Other".
    return typedLanguage.isEmpty() ? QString::fromLatin1(otherLanguageExample) : typedLanguage;
}

QString instructionsCaption(const QString& instructions)
{
    // The braces in the first caption are meant for the reader, to show what to type; nothing is
    // substituted in it here.
    if (namesLanguage(instructions))
        return QStringLiteral(
            "Tell the model what to do with the selected text. {language} becomes the language below.");
    return QStringLiteral("Tell the model what to do with the selected text, like “Rewrite it as a polite reply.”");
}

QString creativityCaption(double creativity)
{
    // The tests run from low to high, so each limit belongs to the band above it: 0.24 is precise,
    // 0.25 is already balanced, and 0.6 is creative. Nothing is clamped, so a value below 0 reads
    // as precise and one above 1 as creative.
    if (creativity < 0.25)
        return QStringLiteral("Precise: sticks closely to your words.");
    if (creativity < 0.6)
        return QStringLiteral("Balanced.");
    return QStringLiteral("Creative: freer rewrites.");
}

QString defaultModelLabel(const AppState& state)
{
    const QString label = QStringLiteral("Default model");
    const std::optional<EngineChoice>& engine = state.prefs().defaultEngine();
    // The empty check must come first, since isUsable is given the dereferenced engine. An engine
    // that is set but can't be used leaves the plain label, so the picker doesn't promise a model
    // that would not run.
    if (!engine || !state.isUsable(*engine))
        return label;
    return label + QStringLiteral(" (") + state.describe(*engine).shortName + u')';
}

} // namespace scrivlet::ActionEditorChoices
