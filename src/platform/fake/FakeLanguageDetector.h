#pragma once

#include "platform/LanguageDetector.h"

#include <QHash>
#include <QMutex>
#include <QStringList>

namespace scrivlet {

// Answers what a test sets: the guess for a given text, else the general answer (none unless
// set). Remembers the texts it was asked about.
class FakeLanguageDetector : public LanguageDetector
{
public:
    std::optional<LanguageGuess> answer;
    QHash<QString, LanguageGuess> answers;

    std::optional<LanguageGuess> dominantLanguage(const QString& text) const override
    {
        QMutexLocker lock(&m_mutex);
        m_askedAbout.append(text);
        if (const auto found = answers.constFind(text); found != answers.constEnd())
            return *found;
        return answer;
    }

    QStringList askedAbout() const
    {
        QMutexLocker lock(&m_mutex);
        return m_askedAbout;
    }

private:
    mutable QMutex m_mutex;
    mutable QStringList m_askedAbout;
};

} // namespace scrivlet
