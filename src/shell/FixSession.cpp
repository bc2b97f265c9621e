/*
 * Holds the data of one fix and tells observers when it changes. The setters share assign(), which
 * stays silent when the value is the same; appendStreamed goes its own way to extend the streamed
 * text in place. The prompt kind, the summary line and the unchanged test are worked out from the
 * stored fields on each call, so they need no updating. No engine runs here: the session's user
 * sets phase, text and result.
 */
#include "shell/FixSession.h"

#include "core/Observable.h"
#include "model/ResultTexts.h"

#include <algorithm>

namespace scrivlet {

FixSession::FixSession(TextCapture capture, WritingAction action, std::optional<QString> customInstructions,
    EngineChoice engineChoice, EngineDescription engine, QObject* parent)
    : QObject(parent)
    , m_capture(std::move(capture))
    , m_action(std::move(action))
    , m_customInstructions(std::move(customInstructions))
    , m_engineChoice(std::move(engineChoice))
    , m_engine(std::move(engine))
{ }

// The value is stored before either signal, so slots already read the new one. The field's own
// signal comes first, then the general changed().
template <typename Value> void FixSession::assign(Value& field, const Value& value, void (FixSession::*fieldChanged)())
{
    if (!assignIfChanged(field, value))
        return;
    emit(this->*fieldChanged)();
    emit changed();
}

void FixSession::setPhase(const Phase& phase)
{
    assign(m_phase, phase, &FixSession::phaseChanged);
}

void FixSession::setStreamed(const QString& streamed)
{
    if (m_streamed == streamed)
        return;
    // Counted before assign() emits, so slots see the new number. Only replacements count, not
    // appended pieces, which is why equality is tested here first.
    ++m_streamedReplacements;
    assign(m_streamed, streamed, &FixSession::streamedChanged);
}

// A piece that is not empty always changes the text, so no comparison with the whole text is
// needed.
void FixSession::appendStreamed(QStringView piece)
{
    if (piece.isEmpty())
        return;
    m_streamed.append(piece);
    emit streamedChanged();
    emit changed();
}

void FixSession::setResult(const QString& result)
{
    assign(m_result, result, &FixSession::resultChanged);
}

void FixSession::setDiff(const std::optional<TextDiff>& diff)
{
    assign(m_diff, diff, &FixSession::diffChanged);
}

void FixSession::setSeconds(double seconds)
{
    assign(m_seconds, seconds, &FixSession::secondsChanged);
}

void FixSession::setRecordID(const std::optional<QUuid>& recordID)
{
    assign(m_recordID, recordID, &FixSession::recordIDChanged);
}

void FixSession::setWriteBackRefusal(const std::optional<QString>& refusal)
{
    assign(m_writeBackRefusal, refusal, &FixSession::writeBackRefusalChanged);
}

void FixSession::setShowChanges(bool showChanges)
{
    assign(m_showChanges, showChanges, &FixSession::showChangesChanged);
}

void FixSession::setMemories(const QList<MemoryItem>& memories)
{
    assign(m_memories, memories, &FixSession::memoriesChanged);
}

// Custom instructions win over the action's ID: with them even "summarize" gives 1, as does any ID
// not named here.
int FixSession::promptKind() const
{
    if (m_customInstructions)
        return 1;
    if (m_action.id == QLatin1String("fix"))
        return 0;
    if (m_action.id == QLatin1String("summarize"))
        return 2;
    return 1;
}

QString FixSession::summaryLine() const
{
    const QString time = durationText(m_seconds);
    const int changes = m_diff ? m_diff->changeCount() : 0;
    // Without a diff the count is 0 and takes the plural. Under "fix", one change reads "1 fix · "
    // and three read "3 fixes · ", each followed by the time.
    const bool one = m_diff && changes == 1;
    const auto counted = [&](const QString& singular, const QString& plural) {
        return QString::number(changes) + u' ' + (one ? singular : plural) + QStringLiteral(" · ") + time;
    };
    if (!m_customInstructions) {
        if (m_action.id == QLatin1String("prompt"))
            return QStringLiteral("Improved · ") + time;
        // Compares lengths instead of counting changes: 120 captured words and 40 in the result
        // give "120 → 40 words · " and the time.
        if (m_action.id == QLatin1String("summarize"))
            return QString::number(countWords(m_capture.text)) + QStringLiteral(" → ")
                + QString::number(countWords(m_result)) + QStringLiteral(" words · ") + time;
        if (m_action.id == QLatin1String("fix"))
            return counted(QStringLiteral("fix"), QStringLiteral("fixes"));
    }
    return counted(QStringLiteral("change"), QStringLiteral("changes"));
}

// False until the phase is Done and a diff is set, so a missing diff is not taken for "no
// changes". A diff without segments counts as unchanged.
bool FixSession::isUnchanged() const
{
    if (m_phase.kind() != Phase::Kind::Done || !m_diff)
        return false;
    return std::all_of(m_diff->segments().begin(), m_diff->segments().end(),
        [](const TextDiff::Segment& segment) { return segment.kind == TextDiff::Kind::Equal; });
}

} // namespace scrivlet
