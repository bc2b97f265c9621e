#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Things that are not a readable stored file, planted where a store expects one.
namespace scrivlet::test {

enum class Planted { LinkToDevZero, Fifo, Folder, HugeFile };

// The rows of a table test over every kind, under the column "planted".
inline void addPlantedRows()
{
    QTest::addColumn<Planted>("planted");
    QTest::newRow("link to /dev/zero") << Planted::LinkToDevZero;
    QTest::newRow("FIFO") << Planted::Fifo;
    QTest::newRow("folder") << Planted::Folder;
    QTest::newRow("file of 200 MB") << Planted::HugeFile;
}

inline bool plant(Planted planted, const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    switch (planted) {
    case Planted::LinkToDevZero:
        return ::symlink("/dev/zero", name.constData()) == 0;
    case Planted::Fifo:
        return ::mkfifo(name.constData(), 0600) == 0;
    case Planted::Folder:
        return ::mkdir(name.constData(), 0700) == 0;
    case Planted::HugeFile: {
        // Sparse: large to every reader, nothing on the disk.
        const int file = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        const bool grown = file >= 0 && ::ftruncate(file, 200LL << 20) == 0;
        if (file >= 0)
            ::close(file);
        return grown;
    }
    }
    return false;
}

// Whether the thing at `path` is still the planted kind (a link is not followed).
inline bool isPlanted(Planted planted, const QString& path)
{
    struct stat status
    {
    };
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return false;
    switch (planted) {
    case Planted::LinkToDevZero:
        return S_ISLNK(status.st_mode);
    case Planted::Fifo:
        return S_ISFIFO(status.st_mode);
    case Planted::Folder:
        return S_ISDIR(status.st_mode);
    case Planted::HugeFile:
        return S_ISREG(status.st_mode) && status.st_size == 200LL << 20;
    }
    return false;
}

inline bool isRegularFile(const QString& path)
{
    struct stat status
    {
    };
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISREG(status.st_mode);
}

} // namespace scrivlet::test

Q_DECLARE_METATYPE(scrivlet::test::Planted)
