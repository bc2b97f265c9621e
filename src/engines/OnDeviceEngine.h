#pragma once

#include "model/TextEngine.h"

#include <QString>

namespace scrivlet {

// The operating system's on-device language model. Linux has none, so the engine always reports
// itself unavailable ("This computer doesn’t support the on-device model") and fails every request
// at once with onDeviceUnavailable; the application state, the Models pane and the welcome guide ask
// availability() and hide what they hide for an unavailable model.
class OnDeviceEngine : public TextEngine
{
public:
    // The availability codes, as availability() returns them.
    enum Availability : int {
        Available = 0,
        OperatingSystemTooOld = 1,
        DeviceNotEligible = 2,
        NotEnabled = 3,
        ModelNotReady = 4,
        OtherwiseUnavailable = 5,
    };

    static int availability();
    // What the user is told for an availability code; empty for Available.
    static QString availabilityReason(int code);

    TextStream stream(GenerationRequest request, CancelToken token) override;
};

} // namespace scrivlet
