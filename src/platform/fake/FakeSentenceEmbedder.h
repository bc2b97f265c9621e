#pragma once

#include "platform/SentenceEmbedder.h"

#include <QHash>

#include <atomic>

namespace scrivlet {

// A scriptable embedding: the vectors a test gives for some texts, none for the rest, or no
// embedding at all. Counts its calls, which come from the scorer's worker thread.
class FakeSentenceEmbedder final : public SentenceEmbedder
{
public:
    explicit FakeSentenceEmbedder(bool available = true)
        : m_available(available)
    { }

    // Set up before the scorer starts working.
    void setVector(const QString& text, std::vector<double> vector) { m_vectors.insert(text, std::move(vector)); }
    // Every text not given a vector gets this one when set.
    void setFallback(std::vector<double> vector) { m_fallback = std::move(vector); }

    bool load() override
    {
        ++m_loads;
        return m_available;
    }

    std::optional<std::vector<double>> vector(const QString& text) override
    {
        ++m_vectorCalls;
        m_lastText = text;
        if (const auto found = m_vectors.constFind(text); found != m_vectors.constEnd())
            return *found;
        if (!m_fallback.empty())
            return m_fallback;
        return std::nullopt;
    }

    int loads() const { return m_loads; }
    int vectorCalls() const { return m_vectorCalls; }
    // Read only once the scorer is idle.
    QString lastText() const { return m_lastText; }

private:
    bool m_available;
    QHash<QString, std::vector<double>> m_vectors;
    std::vector<double> m_fallback;
    std::atomic<int> m_loads = 0;
    std::atomic<int> m_vectorCalls = 0;
    QString m_lastText;
};

} // namespace scrivlet
