#pragma once

#include "platform/GlobalShortcuts.h"

#include <QSignalSpy>

#include <cstdint>

namespace scrivlet {

// How many of the presses a spy on `GlobalShortcuts::pressed` saw were of the shortcut `id`.
inline int pressesOf(const QSignalSpy& spy, std::uint32_t id)
{
    int count = 0;
    for (const QList<QVariant>& arguments : spy)
        count += arguments.at(0).value<ShortcutIdentifier>().id == id ? 1 : 0;
    return count;
}

} // namespace scrivlet
