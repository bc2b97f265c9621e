#pragma once

#include "model/GenerationRequest.h"
#include "model/MemoryContext.h"
#include "model/WritingAction.h"
#include "platform/LanguageDetector.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace scrivlet {

// Every word the model receives. The pieces are public so that the provider test can build its
// request from them with choices of its own; a fix uses makeGenerationRequest.

// Selects the approach line, the rules and the sentence about the text tags.
enum class PromptMode {
    Proofreading = 0,
    GeneralEdit = 1,
    Summary = 2,
};

// General edit for the user's own words; otherwise proofreading for "fix", summary for
// "summarize", general edit for every other action.
PromptMode promptMode(const QString& actionId, bool hasOwnInstructions);

// The task: "Do this to the text: " and the user's own words, or the action's instructions with
// "{language}" replaced by its target language ("English" when it has none or it is blank).
QString promptInstructions(const WritingAction& action, const std::optional<QString>& ownInstructions);

// Whether the memory lookup is broad (the `semantic` argument, and MemoryContext::broad): true
// for the user's own words and for every action but "fix", "translate" and "summarize".
bool isBroadMemoryScope(const QString& actionId, bool hasOwnInstructions);

// The first paragraph of the system text; it names the app unless there is none, it is blank, or
// it is this program.
QString promptOpening(const std::optional<QString>& appName, bool isSummary);

// The four "How to approach it" lines.
QStringList approachLines(PromptMode mode);

// The rules of a mode, with the language rule, when given, as the second rule.
QStringList promptRules(PromptMode mode, const std::optional<QString>& languageRule = std::nullopt);

// "The text is in German. Reply in German. Never translate it.", or the same-language rule
// without a name when no language was detected.
QString languageRule(const std::optional<QString>& languageName);

// The notes from the writer's memory, or none when the context holds no memory.
std::optional<QString> memoryNotesBlock(const MemoryContext& context);

// Everything the system text is made of, in its order.
struct SystemPromptParts
{
    std::optional<QString> appName;
    PromptMode mode = PromptMode::GeneralEdit;
    QString instructions;
    QStringList rules; // the language rule included
    std::optional<QString> memoryNotes;
    std::optional<PromptExample> example;
};

QString systemPrompt(const SystemPromptParts& parts);

// The instructions, then the text between a "<text>" and a "</text>" line; both trimmed.
QString userPrompt(const QString& instructions, const QString& text);

// 0.05 + 0.9 × the creativity clamped to 0…1.
double temperatureFor(double creativity);

// The output budget for a text of n UTF-8 bytes (trimmed): 2 × (64 when n < 128, else n / 2)
// + 256 tokens, at most 16384.
qint64 maxTokensFor(const QString& text);

// What a fix knows when it asks for a reply.
struct PromptInputs
{
    WritingAction action; // the action the run is based on
    std::optional<QString> ownInstructions; // the user's own words, if the run carries them
    std::optional<QString> appName; // none when the text came from this program's own window
    QString text; // the captured selection
    MemoryContext memory; // built from the memories chosen with isBroadMemoryScope
    bool keepLanguage = true; // the preference "fix.keepLanguage"
};

// The request of a fix. The language rule is added when keepLanguage is on and the action's own
// instructions do not name "{language}"; it names the language the detector finds in the text.
GenerationRequest makeGenerationRequest(
    const PromptInputs& inputs, const LanguageDetector& detector = LanguageDetector::standard());

} // namespace scrivlet
