// The maker's service and the website: the update documents of both, and the support service's
// answer under the status chosen by the first byte. Two versions in a document are compared.
#include "FuzzInput.h"

#include "shell/AppRelease.h"
#include "shell/SupportClient.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace scrivlet;
    fuzz::ensureApplication();
    fuzz::Input input(data, size);
    const quint8 choice = input.takeChoice();
    const QByteArray body = input.rest().toByteArray();
    switch (choice % 4) {
    case 0:
        AppRelease::fromWebsiteJson(body);
        break;
    case 1:
        AppRelease::fromServiceJson(body);
        break;
    case 2: {
        static constexpr int statuses[] = {200, 201, 299, 400, 429, 500, 0};
        supportOutcome(ServiceReply {statuses[(choice / 4) % std::size(statuses)], body});
        break;
    }
    default: {
        const QString text = QString::fromUtf8(body);
        const qsizetype middle = text.indexOf(QLatin1Char('\n'));
        isNewerVersion(text.left(middle), middle < 0 ? QString() : text.mid(middle + 1));
        break;
    }
    }
    return 0;
}
