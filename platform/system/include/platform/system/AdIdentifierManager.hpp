#pragma once
// The advertising-identifier manager (ASIdentifierManager). From system
// 14.0 the identifier is the zero UUID and tracking counts as disabled
// unless tracking is authorised; before 14.0 both follow the user's
// limit-ad-tracking switch, which tests set.
#include <string>

namespace platform::system {

class AdIdentifierManager {
public:
    static AdIdentifierManager& shared();

    /// The advertising identifier as UUID text.
    std::string advertisingIdentifier() const;
    bool isAdvertisingTrackingEnabled() const;

    /// The limit-ad-tracking switch of systems before 14.0 (off after a reset).
    static void setLimitAdTracking(bool limited);

    static constexpr const char* zeroIdentifier = "00000000-0000-0000-0000-000000000000";

private:
    AdIdentifierManager() = default;
};

}  // namespace platform::system
