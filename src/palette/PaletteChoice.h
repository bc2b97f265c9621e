#pragma once

#include "model/WritingAction.h"

#include <QString>

#include <optional>

namespace scrivlet {

// One row of the quick-actions palette, handed to the fix coordinator when the user runs it: run
// a writing action on the captured text, run the captured text through a request in the user's
// own words (the trimmed query), or save a text to the personal memory.
class PaletteChoice
{
public:
    enum class Kind { Action, Custom, Remember };

    static PaletteChoice makeAction(WritingAction action);
    static PaletteChoice makeCustom(QString request);
    static PaletteChoice makeRemember(QString text);

    Kind kind() const { return m_kind; }
    // The action of an `Action` choice; none for the others.
    const std::optional<WritingAction>& action() const { return m_action; }
    // The request of a `Custom` choice or the text of a `Remember` choice; empty for `Action`.
    const QString& text() const { return m_text; }

    // Same case and equal payloads (an action compares all its fields).
    bool operator==(const PaletteChoice&) const = default;

private:
    PaletteChoice(Kind kind, std::optional<WritingAction> action, QString text);

    Kind m_kind;
    std::optional<WritingAction> m_action;
    QString m_text;
};

} // namespace scrivlet
