#pragma once

#include <utility>

namespace scrivlet {

// The rule every store follows for its observable fields: an assignment notifies only when it
// changes the value; an equal value is stored silently.
//
//     void Preferences::setSoundsEnabled(bool value)
//     {
//         if (assignIfChanged(m_soundsEnabled, value))
//             emit soundsEnabledChanged();
//     }
template <typename Value, typename Argument> bool assignIfChanged(Value& field, Argument&& value)
{
    if (field == value)
        return false;
    field = std::forward<Argument>(value);
    return true;
}

} // namespace scrivlet
