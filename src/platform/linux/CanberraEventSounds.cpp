/*
 * Plays one of two themed desktop sounds through a single libcanberra context, which is created
 * with the object and destroyed with it. If creating the context fails, the object still works but
 * stays silent.
 */
#include "platform/EventSounds.h"

#include <canberra.h>

namespace scrivlet {
namespace {

class CanberraEventSounds final : public EventSounds
{
public:
    CanberraEventSounds()
    {
        if (ca_context_create(&m_context) != CA_SUCCESS)
            m_context = nullptr;
    }

    ~CanberraEventSounds() override
    {
        if (m_context)
            ca_context_destroy(m_context);
    }

    void play(EventSound sound) override
    {
        if (!m_context)
            return;
        const char* id = sound == EventSound::Finished ? "complete" : "dialog-error";
        // Asynchronous inside libcanberra; a missing theme or sound server only returns an error.
        ca_context_play(m_context, 0, CA_PROP_EVENT_ID, id, CA_PROP_APPLICATION_NAME, "Scrivlet", nullptr);
    }

private:
    ca_context* m_context = nullptr;
};

} // namespace

EventSounds& EventSounds::system()
{
    // Built on the first call, so no context exists before a caller asks for one.
    static CanberraEventSounds sounds;
    return sounds;
}

} // namespace scrivlet
