#pragma once

#include "platform/EventSounds.h"

#include <QList>

namespace scrivlet {

// Remembers what was played, in order.
class FakeEventSounds final : public EventSounds
{
public:
    void play(EventSound sound) override { played.append(sound); }

    QList<EventSound> played;
};

} // namespace scrivlet
