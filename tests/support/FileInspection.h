#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <chrono>
#include <fcntl.h>
#include <functional>
#include <future>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

// What a test reads back from the files the program wrote.
namespace scrivlet::test {

// The whole file, or nothing when it cannot be read.
inline QByteArray contentsOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The permission bits of the file or folder at `path` (0 when it is missing).
inline mode_t modeOf(const QString& path)
{
    struct stat status
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return 0;
    return status.st_mode & 07777;
}

// Makes a FIFO at `path` and runs `call` on a thread of its own; whether it returned within five
// seconds. A call still stuck on the FIFO (opening it waits for a writer) is let go afterwards by
// opening it for writing, so the test can fail instead of hanging.
inline bool returnsDespiteFifoAt(const QString& path, const std::function<void()>& call)
{
    const QByteArray name = QFile::encodeName(path);
    if (::mkfifo(name.constData(), 0600) != 0)
        return false;
    std::promise<void> done;
    std::future<void> finished = done.get_future();
    std::thread caller([&] {
        call();
        done.set_value();
    });
    const bool returned = finished.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    while (finished.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
        const int writer = ::open(name.constData(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0)
            ::close(writer);
    }
    caller.join();
    return returned;
}

} // namespace scrivlet::test
