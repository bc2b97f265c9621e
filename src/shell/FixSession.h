#pragma once

#include "engines/EngineDescription.h"
#include "memory/MemoryItem.h"
#include "model/EngineChoice.h"
#include "model/TextDiff.h"
#include "model/WritingAction.h"
#include "shell/TextCapture.h"

#include <QList>
#include <QObject>
#include <QUuid>

#include <optional>

namespace scrivlet {

// One run of one writing action (or of the user's own instructions) on one captured selection.
// The coordinator creates it, fills it while the model answers and writes its result back; the
// preview shows it as it changes. Main thread only; it stores nothing itself.
//
// Every observed field notifies only when an assignment changes it: its own signal, then
// `changed`.
class FixSession : public QObject
{
    Q_OBJECT

public:
    // The button a failure offers.
    enum class Recovery { Retry, OpenModels, OpenProviders, OpenAccessibility };

    class Phase
    {
    public:
        enum class Kind { Working, Done, Failed };

        static Phase working() { return Phase(Kind::Working); }
        static Phase done() { return Phase(Kind::Done); }
        static Phase failed(const QString& message, std::optional<Recovery> recovery)
        {
            Phase phase(Kind::Failed);
            phase.m_message = message;
            phase.m_recovery = recovery;
            return phase;
        }

        Kind kind() const { return m_kind; }
        // Failed only: the user's message, and the recovery offered (none: no button).
        const QString& message() const { return m_message; }
        std::optional<Recovery> recovery() const { return m_recovery; }

        // The same case; failed phases also need equal messages and recoveries.
        bool operator==(const Phase&) const = default;

    private:
        explicit Phase(Kind kind)
            : m_kind(kind)
        { }

        Kind m_kind;
        QString m_message;
        std::optional<Recovery> m_recovery;
    };

    FixSession(TextCapture capture, WritingAction action, std::optional<QString> customInstructions,
        EngineChoice engineChoice, EngineDescription engine, QObject* parent = nullptr);

    // Fixed at creation.
    const TextCapture& capture() const { return m_capture; }
    // For own instructions: the action they are based on.
    const WritingAction& action() const { return m_action; }
    const std::optional<QString>& customInstructions() const { return m_customInstructions; }
    const EngineChoice& engineChoice() const { return m_engineChoice; }
    const EngineDescription& engine() const { return m_engine; }

    const Phase& phase() const { return m_phase; }
    void setPhase(const Phase& phase);
    // The raw reply as it arrives: the run appends each piece (in place, so a long reply is never
    // copied); setting it replaces it.
    const QString& streamed() const { return m_streamed; }
    void setStreamed(const QString& streamed);
    void appendStreamed(QStringView piece);
    // How many times `streamed` was replaced rather than appended to: a reader that follows the
    // reply piece by piece starts over when it changes.
    int streamedReplacements() const { return m_streamedReplacements; }
    // The cleaned reply: the text that replaces the selection.
    const QString& result() const { return m_result; }
    void setResult(const QString& result);
    // The word diff of the captured text against the result.
    const std::optional<TextDiff>& diff() const { return m_diff; }
    void setDiff(const std::optional<TextDiff>& diff);
    // Generation time in seconds.
    double seconds() const { return m_seconds; }
    void setSeconds(double seconds);
    // The history entry made for this run.
    const std::optional<QUuid>& recordID() const { return m_recordID; }
    void setRecordID(const std::optional<QUuid>& recordID);
    // Why the result was not written back when the user asked for it (the selection had changed
    // in the app meanwhile), shown with the result that still waits; none before that.
    const std::optional<QString>& writeBackRefusal() const { return m_writeBackRefusal; }
    void setWriteBackRefusal(const std::optional<QString>& refusal);
    // Whether the preview shows the diff (true) or the clean result.
    // Whether the result waits in the preview for the user's word, else it is written back at
    // once; fixed when the run starts.
    bool isPreviewed() const { return m_previewed; }
    void setPreviewed(bool previewed) { m_previewed = previewed; }

    bool showChanges() const { return m_showChanges; }
    void setShowChanges(bool showChanges);
    // The memories that went into the request.
    const QList<MemoryItem>& memories() const { return m_memories; }
    void setMemories(const QList<MemoryItem>& memories);

    // The prompt mode: 1 (general edit) with own instructions, else 0 (proofreading) for "fix",
    // 2 (summary) for "summarize" and 1 for any other action.
    int promptKind() const;
    // The preview's header line: what changed, and how long it took ("3 fixes · 1.2 s").
    QString summaryLine() const;
    // Done, with a diff in which nothing changed.
    bool isUnchanged() const;

signals:
    void phaseChanged();
    void streamedChanged();
    void resultChanged();
    void diffChanged();
    void secondsChanged();
    void recordIDChanged();
    void writeBackRefusalChanged();
    void showChangesChanged();
    void memoriesChanged();
    // After any of the above.
    void changed();

private:
    template <typename Value> void assign(Value& field, const Value& value, void (FixSession::*fieldChanged)());

    const TextCapture m_capture;
    const WritingAction m_action;
    const std::optional<QString> m_customInstructions;
    const EngineChoice m_engineChoice;
    const EngineDescription m_engine;

    Phase m_phase = Phase::working();
    QString m_streamed;
    int m_streamedReplacements = 0;
    QString m_result;
    std::optional<TextDiff> m_diff;
    double m_seconds = 0;
    std::optional<QUuid> m_recordID;
    std::optional<QString> m_writeBackRefusal;
    bool m_showChanges = true;
    bool m_previewed = true;
    QList<MemoryItem> m_memories;
};

} // namespace scrivlet
