#include "engines/OnDeviceEngine.h"

namespace scrivlet {

int OnDeviceEngine::availability()
{
    return DeviceNotEligible;
}

QString OnDeviceEngine::availabilityReason(int code)
{
    switch (code) {
    case Available:
        return {};
    case OperatingSystemTooOld:
        return QStringLiteral("Needs Linux 26 or later");
    case DeviceNotEligible:
        return QStringLiteral("This computer doesn’t support the on-device model");
    case NotEnabled:
        return QStringLiteral("Turn on the on-device model in your system settings");
    case ModelNotReady:
        return QStringLiteral("Linux is still downloading the model");
    default:
        return QStringLiteral("Not available right now");
    }
}

TextStream OnDeviceEngine::stream(GenerationRequest, CancelToken)
{
    // No on-device model exists here, so nothing is ever started; the request fails as the model
    // being unavailable does everywhere.
    const int code = availability();
    co_yield StreamItem(StreamFailure(EngineError::onDeviceUnavailable(
        QStringLiteral("On-device model: ") + availabilityReason(code) + QStringLiteral("."))));
}

} // namespace scrivlet
