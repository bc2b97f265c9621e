/*
 * Builds choices through factories that keep kind and payload matched: an action comes with empty
 * text, while a custom request or a text to remember comes with no action.
 */
#include "palette/PaletteChoice.h"

namespace scrivlet {

PaletteChoice::PaletteChoice(Kind kind, std::optional<WritingAction> action, QString text)
    : m_kind(kind)
    , m_action(std::move(action))
    , m_text(std::move(text))
{ }

PaletteChoice PaletteChoice::makeAction(WritingAction action)
{
    return PaletteChoice(Kind::Action, std::move(action), QString());
}

PaletteChoice PaletteChoice::makeCustom(QString request)
{
    return PaletteChoice(Kind::Custom, std::nullopt, std::move(request));
}

PaletteChoice PaletteChoice::makeRemember(QString text)
{
    return PaletteChoice(Kind::Remember, std::nullopt, std::move(text));
}

} // namespace scrivlet
