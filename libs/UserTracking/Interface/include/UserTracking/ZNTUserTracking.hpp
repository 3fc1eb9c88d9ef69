#pragma once
// The tracking-authorisation client: the application's current tracking
// status, and a request that asks the user (only while the status is not
// determined). Both may be called from any thread or task, any number of
// times; the request never fails.
//
//   auto status = client.authorizationStatus();
//   auto answer = co_await client.requestTrackingAuthorization();
//
// The live value is built by usertracking::live (UserTrackingImplementation).
// The client type is its own key in the dependency container, with a preview
// value (always `notDetermined`, nothing shown, reported or stored) and a
// test value (every call reports "ZNTUserTracking.<operation>" as
// unimplemented and answers `notDetermined`); no live value of its own.
//
// The status codes as an object with one member named after the case whose
// value is an empty object ({"restricted":{}}). Decoding ignores members
// that are no case name, and fails with a type mismatch ("Invalid number of
// keys found, expected one.") unless exactly one remains; that member's
// value must be an object.
#include <functional>

#include "platform/concurrency/Task.hpp"
#include "platform/foundation/Coding.hpp"

namespace usertracking {

struct ZNTUserTracking {
    using Value = ZNTUserTracking;

    enum class AuthorizationStatus { notDetermined, restricted, denied, authorized };

    std::function<AuthorizationStatus()> authorizationStatus;
    std::function<platform::Task<AuthorizationStatus>()> requestTrackingAuthorization;

    /// Made once, on first use, and shared.
    static const ZNTUserTracking& previewValue();
    static const ZNTUserTracking& testValue();
};

using AuthorizationStatus = ZNTUserTracking::AuthorizationStatus;

/// The case's name: "notDetermined", "restricted", "denied", "authorized".
std::string_view caseName(AuthorizationStatus status) noexcept;
/// The platform's raw status: 0 to 3 in case order, anything else `denied`.
AuthorizationStatus authorizationStatus(unsigned platformRawValue) noexcept;

}  // namespace usertracking

template <>
struct platform::CodingTypeName<usertracking::AuthorizationStatus> {
    static std::string get() { return "ZNTUserTracking.AuthorizationStatus"; }
};

template <>
struct platform::Coding<usertracking::AuthorizationStatus> {
    static void encode(const usertracking::AuthorizationStatus& status, Encoder& encoder);
    static usertracking::AuthorizationStatus decode(Decoder& decoder);
};
