// The fixed tables keyed by action id: the nine built-in actions, the action tester's sample texts
// and the worked examples of prompt assembly.
#include "model/WritingAction.h"

#include "platform/StoredKeyCodes.h"

namespace scrivlet {
namespace {

// Plain pointers and numbers let the whole table be a compile-time constant; makeBuiltIns() turns
// each row into a WritingAction. The rows are filled by position, so a field added, removed or
// moved here needs the same change in every row.
struct BuiltInRow
{
    const char16_t* id;
    const char16_t* name;
    const char16_t* detail;
    const char16_t* symbol;
    const char16_t* colorHex;
    // Nothing here checks the code against `keyLabel`: the two go into the KeyCombo side by side,
    // as 5 and "G" do for `fix`, so change them together.
    std::uint32_t keyCode;
    const char16_t* keyLabel;
    double creativity;
    const char16_t* targetLanguage; // nullptr: none
    // Copied as it stands, so the `{language}` in the translate row is still there in the finished
    // action, beside its `targetLanguage`.
    const char16_t* instructions;
};

// Every built-in's shortcut is Ctrl+Alt and its key.
constexpr std::uint32_t builtInModifiers = StoredKeyCodes::controlMask | StoredKeyCodes::altMask;

// Row order is the order of WritingAction::builtIns(). Ids must be unique, since builtIn() returns
// the first match, and they tie a row to the sample and example tables below: renaming `fix` only
// here would quietly give it the invitation sample and no prompt example. The modifiers are the
// same for every row, so two rows with one key code would share a shortcut.
constexpr BuiltInRow builtInRows[] = {
    {u"fix", u"Fix spelling & grammar", u"Typos, grammar, and punctuation. Nothing else changes.",
        u"textformat.abc.dottedunderline", u"4F8FF0", 5, u"G", 0.1, nullptr,
        u"Correct every spelling, grammar, punctuation, and capitalization mistake: wrong words "
        u"(their/there/they’re, its/it’s, your/you’re), missing apostrophes, a lowercase “i”, repeated words, and "
        u"texting shorthand like “tmrw”. Don’t rephrase or change the tone; keep everything else as written."},
    {u"clearer", u"Make it clearer", u"Untangles long sentences and keeps the meaning.", u"sparkles", u"47AED8", 8,
        u"C", 0.3, nullptr,
        u"Rewrite the text so it is clearer and easier to read. Untangle long sentences and cut filler words, but "
        u"keep the meaning, the tone, and every important detail."},
    {u"shorter", u"Make it shorter", u"Says the same thing in fewer words.", u"scissors", u"3FB38A", 1, u"S", 0.3,
        nullptr, u"Say the same thing in fewer words. Keep every important detail and the original tone."},
    {u"friendlier", u"Make it friendlier", u"Warmer, kinder, still you.", u"face.smiling", u"F0A05A", 3, u"F", 0.5,
        nullptr,
        u"Make the text warmer and friendlier, as if written by a kind colleague. Keep the meaning and the writer’s "
        u"voice, and don’t overdo it."},
    {u"formal", u"Make it formal", u"Ready for clients, managers, and cover letters.", u"briefcase", u"6C7CF0", 35,
        u"P", 0.3, nullptr,
        u"Make the text formal and professional, ready for a client, a manager, or a cover letter. Keep the meaning "
        u"and every detail."},
    {u"translate", u"Translate", u"Into any language you choose, in place.", u"character.bubble", u"9A7CF0", 17, u"T",
        0.2, u"Spanish",
        u"Translate the text into {language}. Keep the meaning, the tone, and the formatting. If it is already in "
        u"{language}, just fix any mistakes."},
    {u"bullets", u"Bullet points", u"Turns a rambling paragraph into a tidy list.", u"list.bullet", u"E0699A", 11, u"B",
        0.3, nullptr,
        u"Turn the text into a tidy bulleted list. Put one idea on each line, starting with “• ”. Keep each point "
        u"short and clear, and keep the original language."},
    {u"summarize", u"Summarize", u"The gist of a long email, thread, or article in a few lines.",
        u"text.line.first.and.arrowtriangle.forward", u"3FA7A0", 46, u"M", 0.2, nullptr,
        u"Summarize the text. Start with its main point, then add only the details that matter: decisions, requests, "
        u"deadlines, numbers, and who does what. Use two to four short sentences, or a short list of points starting "
        u"with “• ” when it covers several separate things. Keep it much shorter than the original."},
    {u"prompt", u"Improve prompt", u"Turns a rough request to an AI into a clear, specific prompt.", u"text.bubble",
        u"D4A72C", 34, u"I", 0.4, nullptr,
        u"The text is a request the writer is about to send to an AI assistant like ChatGPT or Claude. Rewrite it as "
        u"a clear, specific prompt that gets a great answer: say exactly what they want, the context that matters, "
        u"any constraints, and the format or length of the answer. Keep their goal and every detail they gave, and "
        u"bring in anything from the writer’s notes that would help the assistant, like their role or the tools they "
        u"use. Write it in the first person, as the writer talking to the assistant, in plain sentences or a short "
        u"list. Don’t answer or carry out the request, don’t invent facts or requirements they didn’t give, and "
        u"don’t add placeholders like [your name]."},
};

struct TextRow
{
    const char16_t* id;
    const char16_t* text;
};

// Rows are found by id, so the order need not follow the built-in table; `prompt` and `summarize`
// do stand the other way round. Every built-in id has a row, and a new action without one gets
// `invitationSample`.
constexpr TextRow sampleTexts[] = {
    {u"fix", u"their going to the meting tmrw, i will bring the the slides"},
    {u"clearer", u"We should maybe look at possibly moving the launch a bit, if that works for everyone involved."},
    {u"shorter", u"Just checking in to see if you had a chance to look at the doc yet, no rush at all."},
    {u"friendlier", u"Send me the file."},
    {u"formal", u"hey, cant make it, sorry"},
    {u"translate", u"See you tomorrow at ten."},
    {u"bullets",
        u"We need to finish the slides, book the room for Thursday, and send the invite to the whole team before "
        u"lunch."},
    {u"prompt", u"make me a swiftui settings screen dark mode"},
    {u"summarize",
        u"Thanks everyone for joining today. We looked at last quarter’s numbers: sign-ups grew 18%, but churn also "
        u"went up, mostly from customers on the monthly plan. We decided to test an annual discount in April, and Ivo "
        u"will draft the pricing page copy by next Wednesday. We’ll meet again on the 14th to review the first "
        u"results."},
};

// The answer for an id that no row above names, so sampleText() has a text to give for actions
// outside the built-in table too.
constexpr const char16_t* invitationSample = u"Thanks for the invite, but I can’t make it this week.";

struct ExampleRow
{
    const char16_t* id;
    const char16_t* input;
    const char16_t* output;
};

// Only three ids have an example. For the other six built-ins promptExample() returns nullopt, so
// its callers have to cope with none.
constexpr ExampleRow promptExamples[] = {
    {u"fix", u"i think its going to rain tmrw, their saying so on the the news",
        u"I think it’s going to rain tomorrow; they’re saying so on the news."},
    {u"prompt", u"write email to landlord heater broken",
        u"Write a short, polite email to my landlord. The heater in my apartment has stopped working and I need it "
        u"repaired soon. Ask when someone can come to fix it. Keep the tone friendly but firm, keep it under 150 "
        u"words, and end with a thank-you."},
    {u"summarize",
        u"Hi all, quick update from today’s planning call. We agreed to push the beta from March 3 to March 10 "
        u"because the payments work needs another week of testing. Rhea will tell the two pilot customers by Friday. "
        u"Marketing keeps the launch post as planned, just with the new date. Nothing else changes, and the budget "
        u"stays the same. Shout if you have questions!",
        u"The beta moves from March 3 to March 10 so payments can get another week of testing. Rhea will tell the "
        u"two pilot customers by Friday; the launch post and budget stay the same, with only the date changed."},
};

// Without a length argument fromUtf16() reads up to the terminating zero, which every literal has.
// A nullptr would give a null string, not an absent value, so an optional field has to be tested
// before the call.
QString text(const char16_t* characters)
{
    return QString::fromUtf16(characters);
}

QList<WritingAction> makeBuiltIns()
{
    QList<WritingAction> actions;
    for (const BuiltInRow& row : builtInRows) {
        // Designated initializers have to follow the declaration order of WritingAction's members,
        // so a reordering there must be repeated here. Every built-in starts enabled and with no
        // engine set. For `translate` the shortcut becomes key code 17 with builtInModifiers and
        // the label "T", and `targetLanguage` holds "Spanish"; for `fix` the nullptr becomes
        // nullopt.
        actions.append(WritingAction {
            .id = text(row.id),
            .name = text(row.name),
            .detail = text(row.detail),
            .symbol = text(row.symbol),
            .colorHex = text(row.colorHex),
            .instructions = text(row.instructions),
            .shortcut = KeyCombo {row.keyCode, builtInModifiers, text(row.keyLabel)},
            .engine = std::nullopt,
            .isBuiltIn = true,
            .isEnabled = true,
            .targetLanguage = row.targetLanguage ? std::optional(text(row.targetLanguage)) : std::nullopt,
            .creativity = row.creativity,
        });
    }
    return actions;
}

} // namespace

// The list is built on the first call and kept until the program ends, so the returned reference
// stays good between calls. C++ makes the initialization of a local static thread-safe. The list
// is shared and const: to change an action, copy it first.
const QList<WritingAction>& WritingAction::builtIns()
{
    static const QList<WritingAction> actions = makeBuiltIns();
    return actions;
}

// Walks the list in order and compares ids exactly, letter case included: "fix" is found, "Fix"
// gives nullopt. The result is a copy, so changing it leaves the shared list as it was.
std::optional<WritingAction> WritingAction::builtIn(const QString& id)
{
    for (const WritingAction& action : builtIns()) {
        if (action.id == id)
            return action;
    }
    return std::nullopt;
}

// Depends on `id` alone, so an action with a built-in id keeps its sample even when its name or
// instructions differ from the table.
QString WritingAction::sampleText() const
{
    for (const TextRow& row : sampleTexts) {
        if (id == text(row.id))
            return text(row.text);
    }
    return text(invitationSample);
}

// The same lookup by `id`, but with no fallback: `summarize` matches the last row, while
// `translate` passes all three and gives nullopt.
std::optional<PromptExample> WritingAction::promptExample() const
{
    for (const ExampleRow& row : promptExamples) {
        if (id == text(row.id))
            return PromptExample {text(row.input), text(row.output)};
    }
    return std::nullopt;
}

} // namespace scrivlet
