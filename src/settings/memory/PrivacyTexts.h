#pragma once

#include "memory/FixRecord.h"

#include <QList>
#include <QString>

namespace scrivlet {

class AppState;

// The texts of the Privacy pane. Pure functions but for the engine node, which reads the state.
namespace PrivacyTexts {

// The middle step of the pane's picture of a fix: where the text is rewritten.
struct EngineNode
{
    QString symbol;
    QString title;
    QString subtitle;

    bool operator==(const EngineNode&) const = default;
};

// The default engine when it can run now ("cpu" and "on this computer" for a model on this
// computer, "cloud" and the host for a provider), else "Your model", "not chosen yet".
EngineNode engineNode(const AppState& state);
// The app of the newest recent fix, else "Mail".
QString lastFixAppName(const QList<FixRecord>& records);

// "Nothing is kept after a fix.", or "Kept on this computer for 1 day, never synced." and so on.
QString retentionDetail(qint64 retentionDays);
// "0 recent fixes", "1 recent fix".
QString recentFixesTitle(qsizetype records);
// "1 fixes since you installed Scrivlet." (always the plural: it reads as a tally).
QString totalFixesDetail(qint64 totalFixes);
// "Nothing remembered", "1 memory on this computer", "4 memories on this computer".
QString memoryTitle(qsizetype memories);
QString memoryDetail(bool learnFromFixes);
// "No keys saved.", or how many keys are saved and where they go.
QString keysDetail(qsizetype savedKeys);

} // namespace PrivacyTexts
} // namespace scrivlet
