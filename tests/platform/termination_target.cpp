// A program that ends the way Scrivlet does on SIGTERM, then keeps its main thread busy reading a
// large file (endless zeros) for a minute, as a start that reads a huge stored file would. Prints
// "ready" once the signals are handled and the read has begun.
#include "platform/TerminationSignals.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    scrivlet::handleTerminationSignals(&application, [] { QCoreApplication::quit(); });
    QTimer::singleShot(0, &application, [] {
        QFile zeros(QStringLiteral("/dev/zero"));
        if (!zeros.open(QIODevice::ReadOnly))
            return;
        std::puts("ready");
        std::fflush(stdout);
        const QDeadlineTimer minute(60'000);
        QByteArray piece(1 << 20, Qt::Uninitialized);
        while (!minute.hasExpired())
            zeros.read(piece.data(), piece.size());
    });
    return application.exec();
}
