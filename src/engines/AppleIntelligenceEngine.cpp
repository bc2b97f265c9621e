#include "engines/AppleIntelligenceEngine.h"

namespace scrivlet {

int AppleIntelligenceEngine::appleAvailability()
{
    return DeviceNotEligible;
}

QString AppleIntelligenceEngine::availabilityReason(int code)
{
    switch (code) {
    case Available:
        return {};
    case OperatingSystemTooOld:
        return QStringLiteral("Needs Linux 26 or later");
    case DeviceNotEligible:
        return QStringLiteral("This computer doesn’t support Apple Intelligence");
    case NotEnabled:
        return QStringLiteral("Turn on Apple Intelligence in System Settings");
    case ModelNotReady:
        return QStringLiteral("Linux is still downloading the model");
    default:
        return QStringLiteral("Not available right now");
    }
}

TextStream AppleIntelligenceEngine::stream(GenerationRequest, CancelToken)
{
    // No on-device model exists here, so nothing is ever started; the request fails as the model
    // being unavailable does everywhere.
    const int code = appleAvailability();
    co_yield StreamItem(StreamFailure(EngineError::appleUnavailable(
        QStringLiteral("Apple Intelligence: ") + availabilityReason(code) + QStringLiteral("."))));
}

} // namespace scrivlet
