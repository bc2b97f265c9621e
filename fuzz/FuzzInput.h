#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QCoreApplication>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

// What every fuzz target shares: the input as bytes, a choice taken from its first byte, one
// application object, and a private folder for targets that read files.
namespace scrivlet::fuzz {

class Input
{
public:
    Input(const uint8_t* data, size_t size)
        : m_bytes(reinterpret_cast<const char*>(data), qsizetype(size))
    { }

    // The first byte (0 when empty), taken off the input.
    quint8 takeChoice()
    {
        if (m_bytes.isEmpty())
            return 0;
        const quint8 choice = quint8(m_bytes.front());
        m_bytes = m_bytes.sliced(1);
        return choice;
    }

    QByteArrayView rest() const { return m_bytes; }

private:
    QByteArrayView m_bytes;
};

inline void ensureApplication()
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}

// A folder of this process, made once and removed when the program ends: under
// $SCRIVLET_FUZZ_FOLDER (scripts/run-fuzzers.sh gives each run one and removes it, also after a
// crash), else in memory under /dev/shm.
inline QString privateFolder()
{
    static const QTemporaryDir folder(qEnvironmentVariable("SCRIVLET_FUZZ_FOLDER", QStringLiteral("/dev/shm"))
        + QStringLiteral("/scrivlet-fuzz-XXXXXX"));
    return folder.path();
}

// Replaces the file `name` in the private folder with `bytes` and gives its path.
inline QString fileWith(const QString& name, QByteArrayView bytes)
{
    const QString path = privateFolder() + QLatin1Char('/') + name;
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes.data(), bytes.size());
    return path;
}

} // namespace scrivlet::fuzz
