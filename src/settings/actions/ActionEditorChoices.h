#pragma once

#include "model/WritingAction.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace scrivlet {

class AppState;

// The fixed choices of the action editor and the texts that follow from an action's fields.
namespace ActionEditorChoices {

// The 26 symbols of the icon grid, in order.
const QStringList& symbols();
// What a screen reader says for a symbol of the grid ("Magic wand"); the symbol itself for one
// outside the grid.
QString symbolName(const QString& symbol);
// The 11 colours of the swatch row (RRGGBB, no "#"), in order.
const QStringList& colors();
// The 35 languages of the Language picker (English names), in order.
const QStringList& languages();

// The language picker's item for "Other…".
inline constexpr const char* otherLanguage = "Other";
// What "Other…" stores when nothing was typed yet: a language outside the list, so the picker
// stays on "Other…".
inline constexpr const char* otherLanguageExample = "Esperanto";

// Whether the instructions name the target language ("{language}").
bool namesLanguage(const QString& instructions);
// The picker's value: the target language when it is one of the listed names, else "Other" (also
// for none and for a blank language).
QString pickedLanguage(const std::optional<QString>& targetLanguage);
// What choosing "Other…" stores: the language typed last, else "Esperanto".
QString otherLanguageChoice(const QString& typedLanguage);

// The caption under the instructions.
QString instructionsCaption(const QString& instructions);
// The caption of the Creativity row: below 0.25 precise, below 0.6 balanced, else creative.
QString creativityCaption(double creativity);

// The model picker's entry for no model of the action's own: "Default model", followed by the
// default engine's short name in parentheses when one is set and usable.
QString defaultModelLabel(const AppState& state);

// The creativity slider's range: 0 … sliderSteps stands for 0 … 1.
inline constexpr int sliderSteps = 1000;

} // namespace ActionEditorChoices
} // namespace scrivlet
