/*
 * Gives the tracking status its names, its mapping from raw values and its coded form, and
 * supplies two clients that never ask the platform. caseName() is the one source of the texts:
 * encoding writes its result as the key, and decoding finds the case through statusNamed(), which
 * compares against the same names. The table of cases serves both that search and the raw mapping.
 * Both clients answer notDetermined, the test one after reporting the call.
 */
#include "UserTracking/ZNTUserTracking.hpp"

#include <array>
#include <optional>
#include <string>

#include "Tinglet/FailableOperations.hpp"
#include "platform/foundation/DecodingError.hpp"

namespace usertracking {
namespace {

// The position is the platform's raw value, so the order must not change. A case missing here
// could still be encoded but no longer decoded.
constexpr std::array<AuthorizationStatus, 4> allStatuses{AuthorizationStatus::notDetermined,
                                                         AuthorizationStatus::restricted, AuthorizationStatus::denied,
                                                         AuthorizationStatus::authorized};

std::optional<AuthorizationStatus> statusNamed(std::string_view name) {
    for (auto status : allStatuses) {
        if (caseName(status) == name) return status;
    }
    return std::nullopt;
}

// The status is taken by value, so the coroutine keeps its own copy until it is awaited.
platform::Task<AuthorizationStatus> ready(AuthorizationStatus status) { co_return status; }

}  // namespace

std::string_view caseName(AuthorizationStatus status) noexcept {
    switch (status) {
        case AuthorizationStatus::notDetermined: return "notDetermined";
        case AuthorizationStatus::restricted: return "restricted";
        case AuthorizationStatus::denied: return "denied";
        case AuthorizationStatus::authorized: return "authorized";
    }
    // Reached only by a value outside the enum, such as one made with a cast.
    return "denied";
}

AuthorizationStatus authorizationStatus(unsigned platformRawValue) noexcept {
    // The bound is checked before indexing: 3 gives authorized, while 4 would lie past the end and
    // gives denied.
    return platformRawValue < allStatuses.size() ? allStatuses[platformRawValue] : AuthorizationStatus::denied;
}

const ZNTUserTracking& ZNTUserTracking::previewValue() {
    // A function-local static is initialised once even when several threads make the first call
    // together.
    static const ZNTUserTracking value{[] { return AuthorizationStatus::notDetermined; },
                                       [] { return ready(AuthorizationStatus::notDetermined); }};
    return value;
}

const ZNTUserTracking& ZNTUserTracking::testValue() {
    static const ZNTUserTracking value{
        [] {
            tinglet::reportUnimplemented("ZNTUserTracking.authorizationStatus");
            return AuthorizationStatus::notDetermined;
        },
        [] {
            tinglet::reportUnimplemented("ZNTUserTracking.requestTrackingAuthorization");
            return ready(AuthorizationStatus::notDetermined);
        }};
    return value;
}

}  // namespace usertracking

void platform::Coding<usertracking::AuthorizationStatus>::encode(const usertracking::AuthorizationStatus& status,
                                                                Encoder& encoder) {
    auto container = encoder.container();
    container.nestedContainer(usertracking::caseName(status));
}

usertracking::AuthorizationStatus platform::Coding<usertracking::AuthorizationStatus>::decode(Decoder& decoder) {
    auto container = decoder.container();
    std::optional<usertracking::AuthorizationStatus> found;
    std::string foundKey;
    int cases = 0;
    // Counts recognised names only: {"authorized":{},"extra":1} gives 1, and
    // {"authorized":{},"denied":{}} gives 2.
    for (const auto& key : container.allKeys()) {
        if (auto status = usertracking::statusNamed(key)) {
            ++cases;
            found = status;
            foundKey = key;
        }
    }
    // Passing this check also guarantees that found holds a value for the return below.
    if (cases != 1) {
        throw DecodingError::typeMismatch(codingTypeName<usertracking::AuthorizationStatus>(),
                                          {decoder.codingPath(), "Invalid number of keys found, expected one.", nullptr});
    }
    (void)container.nestedContainer(foundKey);  // the case's payload must be an object
    return *found;
}
