#pragma once

#include "core/Expected.h"
#include "model/EngineChoice.h"
#include "model/KeyCombo.h"
#include "model/StoredJson.h"

#include <QList>
#include <QString>

#include <optional>

namespace scrivlet {

// A worked example prompt assembly can show the model: this input gives this output.
struct PromptExample
{
    QString input;
    QString output;

    bool operator==(const PromptExample&) const = default;
};

// One thing the user can do to selected text. Nine ship with the program (`builtIns()`); the user
// edits them, adds own actions (with upper-case UUID ids) and duplicates.
struct WritingAction
{
    QString id;
    QString name;
    QString detail;
    // A symbol name ("checkmark.circle.fill", as stored); the views map it to a themed icon.
    QString symbol;
    // RRGGBB, upper case, no "#".
    QString colorHex;
    // The task text of the prompt; may hold "{language}", replaced by `targetLanguage` (or
    // "English" when that is absent) when the prompt is assembled.
    QString instructions;
    std::optional<KeyCombo> shortcut;
    // The model this action always uses; none = the default engine.
    std::optional<EngineChoice> engine;
    bool isBuiltIn = false;
    bool isEnabled = true;
    // English name of a language, such as "Spanish".
    std::optional<QString> targetLanguage;
    // 0 … 1; prompt assembly turns it into the sampling temperature.
    double creativity = 0.3;

    // All twelve fields; the action store relies on it to see an edit that changes nothing.
    bool operator==(const WritingAction&) const = default;

    // The nine built-in actions, in table order.
    static const QList<WritingAction>& builtIns();
    // The built-in with exactly this id.
    static std::optional<WritingAction> builtIn(const QString& id);

    // The target language trimmed of white space; none when it is absent or blank, so that a
    // language field the user emptied reads as no language at all.
    std::optional<QString> targetLanguageName() const;
    // "Translate to Spanish" for the translate action while its instructions name "{language}" and
    // a language is set (not blank); otherwise the name.
    QString displayName() const;
    // The action tester's first input for this id.
    QString sampleText() const;
    // The example pair for "fix", "prompt" and "summarize"; none for every other id.
    std::optional<PromptExample> promptExample() const;

    // One element of the stored action list. The three optional fields are left out when absent.
    OrderedJson toJson() const;
    // The nine other keys are required with their JSON types; the optional ones may be missing or
    // null. Unknown keys are ignored.
    static Expected<WritingAction, StoredJsonError> fromJson(const OrderedJson& value);
};

size_t qHash(const WritingAction& action, size_t seed = 0);

} // namespace scrivlet
