/*
 * Converts bytes to binary gigabytes and compares them with a model's need.
 */
#include "settings/models/ModelMemoryNeeds.h"

#include <cmath>

namespace scrivlet {

namespace {

constexpr double gigabyte = 1073741824.0;

} // namespace

int physicalMemoryGB(qint64 memoryBytes)
{
    return int(std::lround(double(memoryBytes) / gigabyte));
}

bool needsMoreMemory(const LocalModelInfo& model, qint64 memoryBytes)
{
    // With 15.6 GB present, a model asking for 16 passes, since 16 is not above 16.1.
    return !model.isCustom && double(model.memoryGB) > double(memoryBytes) / gigabyte + 0.5;
}

} // namespace scrivlet
