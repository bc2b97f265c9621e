// The key file: as found on disk, and (with the first byte odd) as the plaintext inside a box that
// opens, so the reader of the keys themselves is reached too.
#include "FuzzInput.h"

#include "core/BuildSettings.h"
#include "engines/SecretStore.h"
#include "engines/SecretStoreCrypto.h"

#include <nlohmann/json.hpp>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace scrivlet;
    fuzz::Input input(data, size);
    const quint8 choice = input.takeChoice();
    const QByteArray machine = "fuzz-machine-secret";
    QByteArray file = input.rest().toByteArray();
    if (choice & 1) {
        const QByteArray salt(SecretStoreCrypto::saltSize, 's');
        const QByteArray key
            = SecretStoreCrypto::hkdfSha256(machine, salt, QByteArray(build::keyHkdfLabel)).value_or(QByteArray());
        const std::optional<QByteArray> sealed = SecretStoreCrypto::seal(key, file);
        if (!sealed)
            return 0;
        file = QByteArray::fromStdString(nlohmann::json {
            {"version", 1}, {"salt", salt.toBase64().toStdString()}, {"sealed", sealed->toBase64().toStdString()}}
                                             .dump());
    }
    const SecretStore store(fuzz::fileWith(QStringLiteral("provider-keys"), file), machine);
    for (auto key = store.values().cbegin(); key != store.values().cend(); ++key)
        store.value(key.key());
    return 0;
}
