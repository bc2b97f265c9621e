#pragma once

#include <QString>

namespace scrivlet {

// The one request every engine takes. Prompt assembly fills it field by field; it keeps the
// temperature between 0.05 and 0.95 and the budget at or below 16384 tokens.
struct GenerationRequest
{
    QString system;
    QString user;
    double temperature = 0.2;
    qint64 maxTokens = 1024;

    bool operator==(const GenerationRequest&) const = default;
};

} // namespace scrivlet
