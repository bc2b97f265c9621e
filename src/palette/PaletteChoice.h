#pragma once

#include "model/WritingAction.h"

#include <QString>

namespace scrivlet {

// The palette row the user ran.
struct PaletteChoice
{
    enum class Kind { Action, Custom, Remember };

    Kind kind = Kind::Action;
    WritingAction action; // Action
    QString text; // Custom: the request; Remember: the text to remember

    static PaletteChoice forAction(const WritingAction& action) { return {Kind::Action, action, {}}; }
    static PaletteChoice custom(const QString& request) { return {Kind::Custom, {}, request}; }
    static PaletteChoice remember(const QString& text) { return {Kind::Remember, {}, text}; }

    bool operator==(const PaletteChoice&) const = default;
};

} // namespace scrivlet
