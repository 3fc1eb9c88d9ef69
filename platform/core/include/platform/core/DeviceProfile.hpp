#pragma once
// The facts of the device the app runs on. Behaviour that depends on the OS
// version, the model, the locale, the time zone, the carrier or similar reads
// them here, never from the Linux host. The host fills them at start; tests
// change them freely. A reset restores the defaults below.
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct Carrier {
    std::string carrierName;
    std::string isoCountryCode;
    std::string mobileCountryCode;
    std::string mobileNetworkCode;
};

enum class NetworkPathStatus { satisfied, unsatisfied, requiresConnection };
enum class NetworkInterface { wifi, cellular, wiredEthernet, loopback, other };

struct DeviceProfile {
    std::string systemName = "iOS";
    std::string systemVersion = "17.4";
    std::string modelIdentifier = "iPhone15,2";   // machine code (sysctl hw.machine)
    std::string model = "iPhone";                 // UIDevice.model
    std::string deviceName = "iPhone";
    std::string idiom = "phone";                  // phone, pad
    bool isSimulator = false;
    std::string simulatorModelIdentifier;         // SIMULATOR_MODEL_IDENTIFIER when simulated
    double screenWidth = 393;
    double screenHeight = 852;
    double screenScale = 3;
    std::string localeIdentifier = "en_US";
    std::vector<std::string> preferredLanguages{"en-US"};
    std::string timeZoneIdentifier = "UTC";
    std::vector<Carrier> carriers;                // in the platform's order
    std::optional<std::string> identifierForVendor = "6A0F8D55-3B61-4C1D-9E2A-2C1B5F0E7A11";
    std::string advertisingIdentifier = "00000000-0000-0000-0000-000000000000";
    std::string storefrontCountryCode = "USA";
    std::string appStoreReceiptPath;              // empty: no receipt
    std::vector<std::string> launchArguments;
    std::map<std::string, std::string> environment;
    bool voiceOverRunning = false;
    float outputVolume = 0.5F;
    NetworkPathStatus networkStatus = NetworkPathStatus::satisfied;
    std::vector<NetworkInterface> networkInterfaces{NetworkInterface::wifi};
    std::vector<std::string> appGroups;
};

/// A copy of the current profile.
DeviceProfile deviceProfile();
void setDeviceProfile(DeviceProfile profile);
/// A number that grows each time the profile is set (a reset too), never
/// repeating within the process: what is worked out from the profile may be
/// kept while the number stays the same. Read it before reading the profile,
/// so that a change made meanwhile shows as a newer number.
std::uint64_t deviceProfileGeneration() noexcept;

namespace detail {
std::mutex& deviceProfileMutex();
const DeviceProfile& currentDeviceProfile();
}  // namespace detail

/// Reads the current profile under the lock without copying it all (the
/// profile holds a few dozen strings): readDeviceProfile([](const auto& p) {
/// return p.networkStatus; }). `read` must not call back into the profile.
template <class F>
auto readDeviceProfile(F&& read) {
    std::lock_guard lock(detail::deviceProfileMutex());
    return read(detail::currentDeviceProfile());
}

/// Whether `argument` is exactly one of the process's launch arguments.
bool hasLaunchArgument(std::string_view argument);

/// Changes the profile in place under the lock: updateDeviceProfile([](auto& p){ ... }).
template <class F>
void updateDeviceProfile(F&& change) {
    DeviceProfile p = deviceProfile();
    change(p);
    setDeviceProfile(std::move(p));
}

}  // namespace platform
