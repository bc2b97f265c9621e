#pragma once

#include <QString>

#include <optional>

namespace scrivlet {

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
    // How many processors this process may run on (its affinity), at least 1. Any thread.
    virtual int usableProcessors() const = 0;

    // This computer's (sysconf and the mounted volumes), made on first use.
    static SystemResources& system();
};

} // namespace scrivlet
