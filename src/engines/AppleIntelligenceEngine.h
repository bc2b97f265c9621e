#pragma once

#include "model/TextEngine.h"

#include <QString>

namespace scrivlet {

// The operating system's on-device language model. Linux has none, so the engine always reports
// itself unavailable ("This computer doesn’t support Apple Intelligence") and fails every request
// at once with appleUnavailable; the application state, the Models pane and the welcome guide ask
// appleAvailability() and hide what they hide for an unavailable model.
class AppleIntelligenceEngine : public TextEngine
{
public:
    // The availability codes, as appleAvailability() returns them.
    enum Availability : int {
        Available = 0,
        OperatingSystemTooOld = 1,
        DeviceNotEligible = 2,
        NotEnabled = 3,
        ModelNotReady = 4,
        OtherwiseUnavailable = 5,
    };

    static int appleAvailability();
    // What the user is told for an availability code; empty for Available.
    static QString availabilityReason(int code);

    TextStream stream(GenerationRequest request, CancelToken token) override;
};

} // namespace scrivlet
