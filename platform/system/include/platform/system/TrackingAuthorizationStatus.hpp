#pragma once
// The tracking-authorisation status and its raw codes. The underlying type
// is fixed, so a status may carry a code the platform adds later.
namespace platform::system {

enum class TrackingAuthorizationStatus : unsigned {
    notDetermined = 0,
    restricted = 1,
    denied = 2,
    authorized = 3,
};

constexpr unsigned rawValue(TrackingAuthorizationStatus s) noexcept { return static_cast<unsigned>(s); }

}  // namespace platform::system
