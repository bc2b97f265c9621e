/*
 * Counts active recorders and emits started only when the count rises from 0 to 1.
 */
#include "shell/ShortcutRecording.h"

namespace scrivlet {

void ShortcutRecording::start()
{
    ++m_activeCount;
    if (m_activeCount == 1)
        emit started();
}

void ShortcutRecording::stop()
{
    if (m_activeCount > 0)
        --m_activeCount;
    if (m_activeCount < 1)
        emit ended();
}

} // namespace scrivlet
