#pragma once

#include <optional>

namespace scrivlet {

// The pages of the welcome guide, in order.
enum class OnboardingStep { Welcome = 0, Permission = 1, Model = 2, Shortcut = 3, Practice = 4 };

inline constexpr int onboardingStepCount = 5;

// The page of that number; none outside 0 … 4.
inline std::optional<OnboardingStep> onboardingStep(int raw)
{
    if (raw < 0 || raw >= onboardingStepCount)
        return std::nullopt;
    return OnboardingStep(raw);
}

// The page after `step`; the practice page is the last and stays.
inline OnboardingStep stepAfter(OnboardingStep step)
{
    const int raw = int(step) < 3 ? int(step) : 3;
    return OnboardingStep(raw + 1);
}

// The page before `step`; the welcome page is the first and stays.
inline OnboardingStep stepBefore(OnboardingStep step)
{
    return OnboardingStep(int(step) > 0 ? int(step) - 1 : 0);
}

} // namespace scrivlet
