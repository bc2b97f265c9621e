/*
 * Chooses a local model by memory, falling back step by step to a last row that is returned
 * without a memory check.
 */
#include "welcome/ModelRecommendation.h"

namespace scrivlet {

bool fitsMemory(const LocalModelInfo& model, qint64 memoryBytes)
{
    // A computer reporting 7.6 GiB gives 8.1 and fits a model that needs 8; one reporting 7.4
    // gives 7.9 and does not.
    return double(memoryBytes) / double(qint64(1) << 30) + 0.5 >= double(model.memoryGB);
}

std::optional<LocalModelInfo> recommendedModel(const QList<LocalModelInfo>& catalog, qint64 memoryBytes)
{
    if (catalog.isEmpty())
        return std::nullopt;
    auto recommended
        = std::find_if(catalog.begin(), catalog.end(), [](const LocalModelInfo& model) { return model.isRecommended; });
    if (recommended == catalog.end())
        recommended = catalog.begin();
    if (fitsMemory(*recommended, memoryBytes))
        return *recommended;
    for (const LocalModelInfo& model : catalog) {
        if (model.id == QLatin1String("llama-3.2-3b-instruct") && fitsMemory(model, memoryBytes))
            return model;
    }
    return catalog.last();
}

} // namespace scrivlet
