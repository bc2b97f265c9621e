#include "settings/providers/ConnectionTest.h"

#include "core/UnicodeText.h"
#include "model/LanguageName.h"
#include "model/PromptAssembly.h"
#include "model/ReplyCleanup.h"
#include "model/ResultTexts.h"
#include "model/WritingAction.h"
#include "shell/FixSession.h"

namespace scrivlet::ConnectionTest {

QString sampleText()
{
    return QStringLiteral("helo, this is a quick tset.");
}

GenerationRequest request(const LanguageDetector& detector)
{
    const WritingAction fix = WritingAction::builtIn(QStringLiteral("fix")).value_or(WritingAction {});
    const QString instructions = UnicodeText::trimmedWhiteSpace(fix.instructions);
    const QString sample = sampleText();
    SystemPromptParts parts;
    parts.appName = std::nullopt;
    parts.mode = PromptMode::GeneralEdit;
    parts.instructions = instructions;
    parts.rules = promptRules(PromptMode::GeneralEdit, languageRule(detectLanguageName(sample, detector)));
    parts.memoryNotes = std::nullopt;
    parts.example = fix.promptExample();
    GenerationRequest request;
    request.system = systemPrompt(parts);
    request.user = userPrompt(instructions, sample);
    request.temperature = 0.05;
    request.maxTokens = maxTokensFor(sample);
    return request;
}

QString successText(double seconds, const QString& reply)
{
    const QString cleaned = cleanOutput(reply, QString());
    return QStringLiteral("Replied in ") + durationText(seconds) + QStringLiteral(": \u201C")
        + UnicodeText::leftCharacters(cleaned, 40) + QStringLiteral("\u201D");
}

} // namespace scrivlet::ConnectionTest
