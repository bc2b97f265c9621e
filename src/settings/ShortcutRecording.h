#pragma once

#include <QObject>

namespace scrivlet {

// How many shortcut recorders are recording now. The first start emits `started` (the global
// shortcuts go down), the last stop emits `ended` (they come back); the count never goes below 0.
class ShortcutRecording : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // The program's one count.
    static ShortcutRecording& shared();

    int activeCount() const { return m_activeCount; }
    void start();
    // A stop without a start changes nothing.
    void stop();

signals:
    void started();
    void ended();

private:
    int m_activeCount = 0;
};

} // namespace scrivlet
