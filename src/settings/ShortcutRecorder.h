#pragma once

#include <functional>

namespace scrivlet {

// What the rest of the program needs of the settings' shortcut recorders: how many are recording
// now, and the two hooks that take the global shortcuts down while any of them records (a
// combination typed into a recorder must never start a fix) and put them back after.
class ShortcutRecorder
{
public:
    // The number of recorders that are recording; 0 at launch.
    static int activeCount();

    // One more recorder records; the first calls `onRecordingStarted`.
    static void startRecording();
    // One recorder stopped (never below 0); the last calls `onRecordingEnded`.
    static void stopRecording();

    // Set once at launch.
    static std::function<void()> onRecordingStarted;
    static std::function<void()> onRecordingEnded;

private:
    static int s_activeCount;
};

} // namespace scrivlet
