// A settings file as the program opens it: the settings store reads it, and every store that keeps
// its values there reads its own.
#include "FuzzInput.h"

#include "core/UserDefaults.h"
#include "engines/ProviderStore.h"
#include "memory/StatsStore.h"
#include "model/ActionStore.h"
#include "model/Preferences.h"
#include "platform/Clock.h"

#include <QDir>

namespace {

class FixedClock final : public scrivlet::Clock
{
public:
    QDateTime now() const override { return QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace scrivlet;
    fuzz::ensureApplication();
    fuzz::Input input(data, size);
    const QString path = fuzz::fileWith(QStringLiteral("defaults.json"), input.rest());
    {
        UserDefaults defaults(path);
        for (const QString& key : defaults.keys()) {
            defaults.type(key);
            defaults.boolValue(key);
            defaults.integer(key);
            defaults.doubleValue(key);
            defaults.string(key);
            defaults.date(key);
            defaults.data(key);
            defaults.stringList(key);
            defaults.stringDictionary(key);
        }
        const FixedClock clock;
        Preferences preferences(defaults);
        ActionStore actions(defaults);
        ProviderStore providers(defaults, fuzz::privateFolder() + QStringLiteral("/no-keys"), nullptr);
        StatsStore stats(defaults, clock);
    }
    // An unreadable file was moved aside; the next input starts clean.
    for (const QString& name : QDir(fuzz::privateFolder()).entryList({QStringLiteral("defaults.json*")}, QDir::Files))
        QFile::remove(fuzz::privateFolder() + QLatin1Char('/') + name);
    return 0;
}
