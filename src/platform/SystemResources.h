#pragma once

#include <QString>

#include <optional>

namespace scrivlet {

// How busy the processors are: how many this process may run on (its affinity), and how many
// threads of any program, this one included, are running or waiting for a processor at this
// moment, the asking thread left out.
struct ProcessorUse
{
    int usable = 1;
    int othersRunning = 0;

    bool operator==(const ProcessorUse&) const = default;
};

// What the computer has to give a local model: its physical memory, its processors and the free
// disk space where models are kept.
class SystemResources
{
public:
    virtual ~SystemResources() = default;

    // The installed physical memory, in bytes.
    virtual qint64 physicalMemoryBytes() const = 0;
    // The bytes an ordinary user may still write on the volume that holds `path` (the path itself
    // need not exist yet: its nearest existing folder counts); none when the volume does not say.
    virtual std::optional<qint64> freeDiskBytes(const QString& path) const = 0;
    // The processors now. Any thread.
    virtual ProcessorUse processorUse() const = 0;

    // This computer's (sysconf and the mounted volumes), made on first use.
    static SystemResources& system();
};

} // namespace scrivlet
