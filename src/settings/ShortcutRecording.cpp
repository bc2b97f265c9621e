/*
 * Counts overlapping recordings and signals only the change from none to one and back; the shared
 * instance passes both signals on to ShortcutRecorder's hooks.
 */
#include "settings/ShortcutRecording.h"

#include "settings/ShortcutRecorder.h"

namespace scrivlet {

ShortcutRecording& ShortcutRecording::shared()
{
    static ShortcutRecording* const recording = [] {
        auto* made = new ShortcutRecording();
        QObject::connect(made, &ShortcutRecording::started, [] {
            // Looked up when the signal fires, so a hook set after this connection was made still
            // runs.
            if (ShortcutRecorder::onRecordingStarted)
                ShortcutRecorder::onRecordingStarted();
        });
        QObject::connect(made, &ShortcutRecording::ended, [] {
            if (ShortcutRecorder::onRecordingEnded)
                ShortcutRecorder::onRecordingEnded();
        });
        return made;
    }();
    return *recording;
}

void ShortcutRecording::start()
{
    ++m_activeCount;
    if (m_activeCount == 1)
        emit started();
}

void ShortcutRecording::stop()
{
    if (m_activeCount < 1)
        return;
    // Two starts and two stops count 1, 2, 1, 0 and emit each signal once.
    --m_activeCount;
    if (m_activeCount == 0)
        emit ended();
}

} // namespace scrivlet
