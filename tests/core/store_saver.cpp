// Saves one store in a loop, generation after generation, until it is killed:
//
//     store_saver <store> <folder> <first generation>
//
// After each save is on disk it writes the generation's number and a line feed to its standard
// output, so the last whole line is the last save that returned.

#include "KilledStores.h"

#include <QCoreApplication>

#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() != 4)
        return 2;
    const std::unique_ptr<scrivlet::killed::SavedStore> store
        = scrivlet::killed::openSavedStore(arguments[1], arguments[2]);
    if (!store)
        return 2;
    for (qint64 generation = arguments[3].toLongLong();; ++generation) {
        store->save(generation);
        const QByteArray line = QByteArray::number(generation) + '\n';
        // One write per line, unbuffered: the line is out before the next save begins.
        if (::write(STDOUT_FILENO, line.constData(), size_t(line.size())) != line.size())
            return 1;
    }
}
