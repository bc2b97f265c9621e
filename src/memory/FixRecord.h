#pragma once

#include "core/Expected.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <nlohmann/json.hpp>

namespace scrivlet {

// One fix that produced a result, as the recent-fix history keeps it.
struct FixRecord
{
    QUuid id;
    QDateTime date; // when the fix produced its result
    QString actionID;
    QString actionName;
    QString appName;
    QString engineName;
    QString original;
    QString result;
    qint64 changes = 0; // counted by the word diff
    double seconds = 0; // how long the fix took
    bool replaced = false; // whether the result was put back into the app

    bool operator==(const FixRecord&) const = default;
};

size_t qHash(const FixRecord& record, size_t seed = 0);

// One element of "recent-fixes.json": every key is required; other keys are ignored. The error
// names the first key that is missing or wrong.
Expected<FixRecord, QString> readFixRecord(const nlohmann::json& object);
nlohmann::json writeFixRecord(const FixRecord& record);

} // namespace scrivlet
