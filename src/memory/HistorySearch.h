#pragma once

#include "memory/FixRecord.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace scrivlet {

// What the Recent Fixes window's search and selection show. Pure functions.

// The records, in their order, whose original, result, app name or action name holds the search
// (trimmed of spaces and tabs, compared in lower case). An empty search keeps them all. Engine
// names and dates are not searched.
QList<FixRecord> filteredRecords(const QList<FixRecord>& records, const QString& search);

// The record with the chosen id, else the first record, else none: a selection that was deleted or
// filtered out falls back to the first record shown.
std::optional<FixRecord> selectedRecord(const QList<FixRecord>& shown, const std::optional<QUuid>& chosen);

} // namespace scrivlet
