#pragma once

namespace scrivlet {

// The two sounds the fix pipeline plays: a finished fix, and a failed one.
enum class EventSound {
    Finished, // the freedesktop sound theme's "complete"
    Failed, // its "dialog-error"
};

// Plays event sounds from the desktop's sound theme. Playing never blocks and never fails
// loudly: a desktop without sounds stays silent.
class EventSounds
{
public:
    virtual ~EventSounds() = default;
    virtual void play(EventSound sound) = 0;

    // The desktop's sounds (libcanberra), made on first use.
    static EventSounds& system();
};

} // namespace scrivlet
