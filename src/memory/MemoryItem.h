#pragma once

#include "core/Expected.h"
#include "memory/MemoryKind.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <nlohmann/json.hpp>

#include <optional>

namespace scrivlet {

// One memory: a short text that writing requests respect where it fits. A plain value: a change is
// made on a copy and handed back to the store, which finds the stored item by `id`.
struct MemoryItem
{
    QUuid id;
    QString text;
    MemoryKind kind = MemoryKind::About;
    // The display name of the one app the memory is for; none means every app.
    std::optional<QString> appName;
    // Goes with every request, within the ranking's quotas and budget.
    bool isPinned = false;
    QDateTime created;
    // How many requests the memory has gone with, and when it last did.
    qint64 uses = 0;
    std::optional<QDateTime> lastUsed;

    bool operator==(const MemoryItem&) const = default;
};

size_t qHash(const MemoryItem& item, size_t seed = 0);

// Why one stored item could not be read: `key` names the value that is wrong, or is empty when the
// item is not a JSON object at all.
struct MemoryItemReadError
{
    QString key;

    QString message() const;
    bool operator==(const MemoryItemReadError&) const = default;
};

// One item of "memory.json". Reading fills what is absent or null (a new id, kind about, not pinned,
// created `now`, no uses) but refuses a value that is present and wrong, and cleans nothing; only
// the text is required.
Expected<MemoryItem, MemoryItemReadError> readMemoryItem(const nlohmann::json& object, const QDateTime& now);
nlohmann::json writeMemoryItem(const MemoryItem& item);

} // namespace scrivlet
