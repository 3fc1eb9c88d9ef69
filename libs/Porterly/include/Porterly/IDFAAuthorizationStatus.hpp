#pragma once
// Whether the user allows tracking, with the platform's raw values. Coded as
// the bare integer; an integer that is no case decodes to nothing (an error).
#include <array>
#include <utility>

#include "platform/foundation/RawRepresentable.hpp"

namespace porterly {

enum class IDFAAuthorizationStatus : int { notDetermined = 0, restricted = 1, denied = 2, authorized = 3 };

/// The platform's raw status: 0 to 3 give their case, anything else `denied`.
IDFAAuthorizationStatus idfaAuthorizationStatus(unsigned platformRawValue) noexcept;

}  // namespace porterly

template <>
struct platform::RawRepresentable<porterly::IDFAAuthorizationStatus> {
    using S = porterly::IDFAAuthorizationStatus;
    static constexpr std::array<std::pair<S, int>, 4> cases{{
        {S::notDetermined, 0},
        {S::restricted, 1},
        {S::denied, 2},
        {S::authorized, 3},
    }};
};
