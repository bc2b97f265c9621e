#pragma once

#include <QList>
#include <QString>

#include <array>
#include <optional>
#include <utility>

namespace scrivlet {

// Show the preview before replacing, or replace at once.
enum class ReplaceMode { Preview, Instant };
// Whether a run with nothing selected takes the whole focused field.
enum class EmptySelectionBehavior { WholeField, Nothing };
// How a result is put back: a synthetic paste, or a write through the accessibility interface.
enum class InsertMethod { Paste, Accessibility };
// Light, dark, or follow the desktop. The theme owns what it means; the preferences store it.
enum class AppearanceMode { System, Light, Dark };

// The stored text of each case, in case order (which is also the order of `allCases`).
template <typename Choice> struct ChoiceRawValues;

template <> struct ChoiceRawValues<ReplaceMode>
{
    static constexpr std::array values {
        std::pair {ReplaceMode::Preview, "preview"}, std::pair {ReplaceMode::Instant, "instant"}};
};

template <> struct ChoiceRawValues<EmptySelectionBehavior>
{
    static constexpr std::array values {std::pair {EmptySelectionBehavior::WholeField, "wholeField"},
        std::pair {EmptySelectionBehavior::Nothing, "nothing"}};
};

template <> struct ChoiceRawValues<InsertMethod>
{
    static constexpr std::array values {
        std::pair {InsertMethod::Paste, "paste"}, std::pair {InsertMethod::Accessibility, "accessibility"}};
};

template <> struct ChoiceRawValues<AppearanceMode>
{
    static constexpr std::array values {std::pair {AppearanceMode::System, "system"},
        std::pair {AppearanceMode::Light, "light"}, std::pair {AppearanceMode::Dark, "dark"}};
};

template <typename Choice> QString rawValue(Choice choice)
{
    for (const auto& [value, raw] : ChoiceRawValues<Choice>::values) {
        if (value == choice)
            return QString::fromLatin1(raw);
    }
    return {};
}

// Exact, case-sensitive match; none for any other text.
template <typename Choice> std::optional<Choice> choiceFromRawValue(const QString& text)
{
    for (const auto& [value, raw] : ChoiceRawValues<Choice>::values) {
        if (text == QLatin1String(raw))
            return value;
    }
    return std::nullopt;
}

template <typename Choice> QList<Choice> allCases()
{
    QList<Choice> cases;
    for (const auto& entry : ChoiceRawValues<Choice>::values)
        cases.append(entry.first);
    return cases;
}

} // namespace scrivlet
