#include "memory/MemoryRanker.h"

#include "core/UnicodeText.h"
#include "memory/MemoryCharacters.h"
#include "memory/TokenDictionary.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

namespace scrivlet {
namespace MemoryRanker {
namespace {

using MemoryText::Token;
using MemoryText::TokenizedText;

struct Limits
{
    // Indexed by MemoryKind: about, style, word, learned.
    std::array<int, 4> quotas;
    qsizetype characterBudget;
};

constexpr Limits broadLimits {{5, 8, 12, 2}, 1600};
constexpr Limits narrowLimits {{3, 6, 12, 0}, 900};

constexpr double pinnedScore = 10.0;
constexpr double scopedStyleScore = 6.0;
constexpr double styleScore = 5.0;
constexpr double mentionedWordScore = 4.0;
constexpr double lowestScore = 0.25;
constexpr double sameAppBonus = 0.2;
constexpr qsizetype fewestSimilaritiesForBoosts = 5;

// A memory taking part in one ranking. Its tokens live in the set's shared lists, their texts in
// the set's dictionary.
struct Candidate
{
    const MemoryItem* item;
    std::span<const Token> tokens; // all of them, stop words kept; a word's only
    std::span<const Token> searchTokens; // distinct, stop words left out; about and learned only
};

// The memories of one ranking, their tokens numbered in one dictionary, with the weight of each.
class CandidateSet
{
public:
    // Room for every memory, so that the shared lists are allocated once (large blocks are fresh
    // pages each time, and growing them means faulting those pages in again and again). The
    // search tokens, without stop words and repeats, are fewer; room for all tokens twice over
    // made the heap's top, freed at the end of every ranking, large enough for the allocator to
    // hand it back to the system, and the next ranking faulted it all in again.
    explicit CandidateSet(const QList<MemoryItem>& memories)
    {
        qsizetype wordCodeUnits = 0;
        qsizetype searchCodeUnits = 0;
        for (const MemoryItem& memory : memories) {
            if (keepsAllTokens(memory))
                wordCodeUnits += memory.text.size() + 4;
            else if (keepsSearchTokens(memory))
                searchCodeUnits += memory.text.size() + 4;
        }
        m_candidates.reserve(size_t(memories.size()));
        m_ranges.reserve(size_t(memories.size()));
        m_tokens.reserve(size_t(wordCodeUnits / 4));
        m_searchTokens.reserve(size_t(searchCodeUnits / 8));
    }

    // Every memory's tokens count towards the weights, but only those scoring reads are kept: all
    // of a word's, the distinct search tokens of a memory about the writer or a learned one, and
    // none of a style rule's or a pinned memory's.
    void add(const MemoryItem& memory)
    {
        const int index = int(m_candidates.size());
        m_memoryTokens.clear();
        MemoryText::appendTokensOf(memory.text, m_folded, m_memoryTokens, &m_dictionary);
        m_lastCandidate.resize(size_t(m_dictionary.size()), -1);
        m_documentFrequency.resize(size_t(m_dictionary.size()), 0);
        const size_t begin = m_tokens.size();
        if (keepsAllTokens(memory))
            m_tokens.insert(m_tokens.end(), m_memoryTokens.begin(), m_memoryTokens.end());
        const bool keepsSearch = keepsSearchTokens(memory);
        const size_t searchBegin = m_searchTokens.size();
        for (const Token& token : m_memoryTokens) {
            if (token.isStopWord || std::exchange(m_lastCandidate[size_t(token.id)], index) == index)
                continue;
            if (keepsSearch)
                m_searchTokens.push_back(token);
            ++m_documentFrequency[size_t(token.id)];
        }
        m_candidates.push_back({&memory, {}, {}});
        m_ranges.push_back({begin, m_tokens.size(), searchBegin, m_searchTokens.size()});
    }

    // Once every candidate is in: the spans into the shared lists, and the weights.
    void finish()
    {
        for (size_t index = 0; index < m_candidates.size(); ++index) {
            const Ranges& ranges = m_ranges[index];
            m_candidates[index].tokens
                = std::span<const Token>(m_tokens).subspan(ranges.begin, ranges.end - ranges.begin);
            m_candidates[index].searchTokens = std::span<const Token>(m_searchTokens)
                                                   .subspan(ranges.searchBegin, ranges.searchEnd - ranges.searchBegin);
        }
        const double count = double(m_candidates.size());
        m_weights.resize(m_documentFrequency.size());
        for (size_t id = 0; id < m_documentFrequency.size(); ++id) {
            const int frequency = m_documentFrequency[id];
            m_weights[id] = frequency > 0 ? std::log(count / frequency + 1) + 0.5 : 1.0;
        }
    }

    const std::vector<Candidate>& candidates() const { return m_candidates; }
    bool isEmpty() const { return m_candidates.empty(); }
    MemoryText::TokenDictionary& dictionary() { return m_dictionary; }

    // ln(N / df + 1) + 0.5 for every token of the candidates; 1 for any other.
    double weightOf(const Token& token) const
    {
        return size_t(token.id) < m_weights.size() ? m_weights[size_t(token.id)] : 1.0;
    }

    QHash<QString, double> weights() const
    {
        QHash<QString, double> byText;
        for (size_t id = 0; id < m_weights.size(); ++id) {
            if (m_documentFrequency[id] > 0)
                byText.insert(m_dictionary.text(int(id)).toString(), m_weights[id]);
        }
        return byText;
    }

private:
    static bool keepsAllTokens(const MemoryItem& memory) { return !memory.isPinned && memory.kind == MemoryKind::Word; }
    static bool keepsSearchTokens(const MemoryItem& memory)
    {
        return !memory.isPinned && (memory.kind == MemoryKind::About || memory.kind == MemoryKind::Learned);
    }

    struct Ranges
    {
        size_t begin, end, searchBegin, searchEnd;
    };

    MemoryText::TokenDictionary m_dictionary;
    QString m_folded; // the text being cut, its room reused for every memory
    std::vector<Candidate> m_candidates;
    std::vector<Ranges> m_ranges;
    std::vector<Token> m_memoryTokens; // the memory being added, its room reused
    std::vector<Token> m_tokens;
    std::vector<Token> m_searchTokens;
    std::vector<int> m_lastCandidate;
    std::vector<int> m_documentFrequency;
    std::vector<double> m_weights;
};

void addCandidates(
    CandidateSet& set, const QList<MemoryItem>& memories, const std::optional<QString>& app, bool semantic)
{
    for (const MemoryItem& memory : memories) {
        const bool takesPart = memory.kind == MemoryKind::Learned ? semantic : isInAppScope(memory.appName, app);
        if (takesPart)
            set.add(memory);
    }
}

std::vector<Token> searchTokensOf(const TokenizedText& text)
{
    std::vector<Token> kept;
    kept.reserve(text.tokens().size());
    std::copy_if(text.tokens().begin(), text.tokens().end(), std::back_inserter(kept),
        [](const Token& token) { return !token.isStopWord; });
    return kept;
}

// The cosine of two token sets: shared tokens over the root of the product of their sizes.
double tokenCosine(std::span<const Token> memoryTokens, const MemoryText::TokenSetIndex& textTokens)
{
    if (memoryTokens.empty() || textTokens.isEmpty())
        return 0;
    const auto shared = std::count_if(
        memoryTokens.begin(), memoryTokens.end(), [&](const Token& token) { return textTokens.contains(token); });
    return double(shared) / std::sqrt(double(memoryTokens.size()) * double(textTokens.size()));
}

// The median semanticBoosts measures against: the value at index count / 2 of the sorted values. Only
// that one place is needed, not the whole order.
std::optional<double> medianForBoosts(const QHash<QUuid, double>& similarities)
{
    if (similarities.size() < fewestSimilaritiesForBoosts)
        return std::nullopt;
    std::vector<double> values(similarities.cbegin(), similarities.cend());
    const auto middle = values.begin() + qsizetype(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

// The boost of one similarity, 0 for none; the ranking works it out for the memories it scores
// instead of building the whole map.
double boostFrom(double similarity, double median)
{
    const double above = similarity - median - 0.1;
    return above > 0 ? std::min(2.5 * above, 0.5) : 0.0;
}

// What the scoring of every candidate of one ranking shares.
struct Request
{
    const QString& text;
    const std::optional<QString>& app;
    bool semantic;
    const MemoryText::TokenSetIndex& textTokens;
    const CandidateSet& candidates;
    const QHash<QUuid, double>& similarities;
    // Of the similarities, when there are enough of them for boosts.
    std::optional<double> boostMedian;
    // Made for the first word memory that needs it.
    std::optional<MemoryText::MentionText> mentionText = std::nullopt;
    MemoryText::NameSearchRoom nameSearchRoom = {};

    double boostOf(const MemoryItem& memory) const
    {
        if (!boostMedian)
            return 0.0;
        const auto similarity = similarities.constFind(memory.id);
        return similarity == similarities.constEnd() ? 0.0 : boostFrom(*similarity, *boostMedian);
    }

    const MemoryText::MentionText& mention()
    {
        if (!mentionText)
            mentionText.emplace(text);
        return *mentionText;
    }
};

// A candidate's place among the matches; the item is copied only once it is chosen.
struct Scored
{
    const MemoryItem* item;
    double score;
    Reason reason;
};

std::optional<Scored> scored(const Candidate& candidate, Request& request)
{
    const MemoryItem& memory = *candidate.item;
    if (memory.isPinned)
        return Scored {&memory, pinnedScore, Reason::Pinned};
    switch (memory.kind) {
    case MemoryKind::About: {
        const auto weightOf = [&](const Token& token) { return request.candidates.weightOf(token); };
        const double about = MemoryText::aboutScore(
            candidate.searchTokens, memory.text, request.textTokens, weightOf, &request.nameSearchRoom);
        const double score = request.semantic ? about + request.boostOf(memory) : about;
        if (score < lowestScore)
            return std::nullopt;
        return Scored {&memory, score, about >= lowestScore ? Reason::Mentioned : Reason::Related};
    }
    case MemoryKind::Style:
        return Scored {&memory, memory.appName ? scopedStyleScore : styleScore, Reason::Style};
    case MemoryKind::Word:
        if (!MemoryText::isMentioned(candidate.tokens, request.mention(), request.textTokens))
            return std::nullopt;
        return Scored {&memory, mentionedWordScore, Reason::Mentioned};
    case MemoryKind::Learned: {
        double score = tokenCosine(candidate.searchTokens, request.textTokens) + request.boostOf(memory);
        if (request.app && memory.appName && isInAppScope(memory.appName, request.app))
            score += sameAppBonus;
        if (score < lowestScore)
            return std::nullopt;
        return Scored {&memory, score, Reason::Related};
    }
    }
    return std::nullopt;
}

// One walk over the sorted matches: a match is skipped when its kind's quota is spent or when its
// text would take the total past the budget; a later, shorter memory may still fit.
QList<Match> selected(const std::vector<Scored>& sorted, const Limits& limits)
{
    std::array<int, 4> taken {};
    qsizetype characters = 0;
    QList<Match> chosen;
    for (const Scored& match : sorted) {
        int& count = taken[size_t(match.item->kind)];
        if (count >= limits.quotas[size_t(match.item->kind)])
            continue;
        const qsizetype length = MemoryText::characterCount(match.item->text);
        if (characters + length > limits.characterBudget)
            continue;
        ++count;
        characters += length;
        chosen.append({*match.item, match.score, match.reason});
    }
    return chosen;
}

} // namespace

QString reasonLabel(Reason reason)
{
    switch (reason) {
    case Reason::Pinned:
        return QStringLiteral("Pinned");
    case Reason::Style:
        return QStringLiteral("Style");
    case Reason::Mentioned:
        return QStringLiteral("Mentioned");
    case Reason::Related:
        return QStringLiteral("Related");
    }
    return {};
}

QList<Match> rank(const QList<MemoryItem>& memories, const QString& text, const std::optional<QString>& app,
    bool semantic, const QHash<QUuid, double>& similarities)
{
    CandidateSet candidates(memories);
    addCandidates(candidates, memories, app, semantic);
    if (candidates.isEmpty())
        return {};
    candidates.finish();
    const TokenizedText draft(text, &candidates.dictionary());
    const MemoryText::TokenSetIndex textTokens(searchTokensOf(draft));
    const std::optional<double> boostMedian = semantic ? medianForBoosts(similarities) : std::nullopt;
    Request request {text, app, semantic, textTokens, candidates, similarities, boostMedian};

    std::vector<Scored> matches;
    for (const Candidate& candidate : candidates.candidates()) {
        if (const std::optional<Scored> match = scored(candidate, request))
            matches.push_back(*match);
    }
    std::stable_sort(matches.begin(), matches.end(), [](const Scored& first, const Scored& second) {
        if (first.score != second.score)
            return first.score > second.score;
        return first.item->created > second.item->created;
    });
    return selected(matches, semantic ? broadLimits : narrowLimits);
}

QHash<QString, double> idf(const QList<MemoryItem>& memories)
{
    CandidateSet candidates(memories);
    for (const MemoryItem& memory : memories)
        candidates.add(memory);
    candidates.finish();
    return candidates.weights();
}

QHash<QUuid, double> semanticBoosts(const QHash<QUuid, double>& similarities)
{
    const std::optional<double> median = medianForBoosts(similarities);
    if (!median)
        return {};
    QHash<QUuid, double> boosts;
    for (auto entry = similarities.begin(); entry != similarities.end(); ++entry) {
        if (const double boost = boostFrom(entry.value(), *median); boost > 0)
            boosts.insert(entry.key(), boost);
    }
    return boosts;
}

} // namespace MemoryRanker

void sortSearchMatches(QList<std::pair<MemoryItem, qsizetype>>& matches)
{
    std::stable_sort(matches.begin(), matches.end(), [](const auto& first, const auto& second) {
        if (first.second != second.second)
            return first.second > second.second;
        return first.first.created > second.first.created;
    });
}

bool isInAppScope(const std::optional<QString>& appName, const std::optional<QString>& app)
{
    if (!appName)
        return true;
    const QString given = app.value_or(QString());
    if (MemoryText::isAscii(*appName) && MemoryText::isAscii(given))
        return appName->compare(given, Qt::CaseInsensitive) == 0;
    return UnicodeText::equalIgnoringCase(*appName, given);
}

} // namespace scrivlet
