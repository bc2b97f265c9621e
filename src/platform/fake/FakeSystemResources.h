#pragma once

#include "platform/SystemResources.h"

#include <QStringList>

namespace scrivlet {

// Memory, processors and free space as a test sets them; `askedPaths` records every free-space question.
class FakeSystemResources final : public SystemResources
{
public:
    qint64 physicalMemoryBytes() const override { return memoryBytes; }
    std::optional<qint64> freeDiskBytes(const QString& path) const override
    {
        askedPaths.append(path);
        return freeBytes;
    }
    int usableProcessors() const override { return processors; }

    qint64 memoryBytes = 16LL << 30;
    std::optional<qint64> freeBytes = 100LL * 1000 * 1000 * 1000;
    int processors = 8;
    mutable QStringList askedPaths;
};

} // namespace scrivlet
