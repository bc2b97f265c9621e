/*
 * Compares each snapshot with the one before it and joins the characters that follow their shared
 * beginning.
 */
#include "engines/OnDeviceSnapshots.h"

#include "core/UnicodeText.h"

namespace scrivlet {

QString OnDeviceSnapshots::next(const QString& content)
{
    const QStringList previous = UnicodeText::characters(m_previous);
    const QStringList current = UnicodeText::characters(content);
    m_previous = content;
    // The loop indexes `current` up to the previous size, so a shorter snapshot leaves here.
    if (current.size() < previous.size())
        return {};
    for (qsizetype index = 0; index < previous.size(); ++index) {
        if (!UnicodeText::canonicallyEqual(previous[index], current[index]))
            return {};
    }
    return current.mid(previous.size()).join(QString());
}

} // namespace scrivlet
