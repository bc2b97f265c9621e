#pragma once

#include <QObject>

namespace scrivlet {

// How many of the settings' shortcut recorders are recording now. While any of them records, the
// global shortcuts are taken down, so a combination typed into a recorder never starts a fix; they
// come back when the last one stops. Owned by AppState; main thread only.
class ShortcutRecording : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // 0 at launch.
    int activeCount() const { return m_activeCount; }

    // One more recorder records; the first emits `started`.
    void start();
    // One recorder stopped (never below 0); the last emits `ended`.
    void stop();

signals:
    void started();
    void ended();

private:
    int m_activeCount = 0;
};

} // namespace scrivlet
