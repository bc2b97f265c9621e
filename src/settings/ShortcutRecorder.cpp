/*
 * Keeps one program-wide count in statics and changes it before calling a hook, so a hook that
 * reads activeCount sees the new number.
 */
#include "settings/ShortcutRecorder.h"

namespace scrivlet {

int ShortcutRecorder::s_activeCount = 0;
std::function<void()> ShortcutRecorder::onRecordingStarted;
std::function<void()> ShortcutRecorder::onRecordingEnded;

int ShortcutRecorder::activeCount()
{
    return s_activeCount;
}

void ShortcutRecorder::startRecording()
{
    ++s_activeCount;
    // Calling an unset hook would throw std::bad_function_call.
    if (s_activeCount == 1 && onRecordingStarted)
        onRecordingStarted();
}

void ShortcutRecorder::stopRecording()
{
    if (s_activeCount > 0)
        --s_activeCount;
    if (s_activeCount < 1 && onRecordingEnded)
        onRecordingEnded();
}

} // namespace scrivlet
