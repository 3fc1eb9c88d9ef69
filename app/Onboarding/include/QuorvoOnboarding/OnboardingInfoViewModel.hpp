#pragma once
// The onboarding's introduction pages: which pages there are and the
// stream that says the introduction is over. The page about automatic call
// recording is included when the remote "automatic_call_recording_enabled"
// is the Boolean true, or, when that value is absent or not a Boolean, when
// automatic call recording is available for the user's number; the choice
// is made once, at creation. Main thread only.
#include <string>
#include <vector>

#include "platform/rx/PublishSubject.hpp"
#include "platform/rx/Unit.hpp"

namespace quorvo::onboarding {

struct OnboardingInfoModel {
    /// A vector-animation resource of the main bundle.
    std::string animation;
    /// Already localised.
    std::string title;
    std::string description;

    friend bool operator==(const OnboardingInfoModel&, const OnboardingInfoModel&) = default;
};

class OnboardingInfoViewModel {
public:
    OnboardingInfoViewModel();

    /// One event: the introduction is over.
    platform::rx::PublishSubject<platform::rx::Unit> onNextStep;
    const std::vector<OnboardingInfoModel> models;
};

}  // namespace quorvo::onboarding
