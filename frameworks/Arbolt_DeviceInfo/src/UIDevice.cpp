/*
 * Answers questions about the running device: its model, identifiers, tracking state, carrier and
 * system version. Model, idiom and device id go through function-local LazyFact objects, which
 * keep the first answer until the reset hooks run; identifiers, tracking status, carrier and
 * version comparisons are read on each call. The model facts build on one another, from
 * detectModel through type() to objcType(), modelName() and isSmall(). The device id is also
 * written to a defaults suite, so it outlives the process.
 */
#include "Arbolt_DeviceInfo/UIDevice.hpp"

#include <cstring>

#include "HardwareIdentifiers.hpp"
#include "LazyFact.hpp"
#include "Utf8.hpp"
#include "platform/core/Fatal.hpp"
#include "platform/foundation/StringExtensions.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/system/AdIdentifierManager.hpp"
#include "platform/system/ProcessEnvironment.hpp"
#include "platform/system/TelephonyNetworkInfo.hpp"
#include "platform/system/TrackingManager.hpp"
#include "platform/system/UtsName.hpp"

namespace arbolt {

using detail::LazyFact;
using platform::system::AdIdentifierManager;
using platform::system::Carrier;
using platform::system::TrackingManager;

namespace {

// Suite and key locate ids already stored by earlier launches; changing either would make
// installations choose a new device id.
constexpr std::string_view kDeviceIdSuite = "com.arbolt.device.info.storage";
constexpr std::string_view kDeviceIdKey = "device_id";

// Numeric comparison orders runs of digits by value, so "14.10" is above "14.9". Missing parts are
// not filled in: "10.0" is greater than "10", not equal to it.
int compareVersion(const UIDevice::Device& device, std::string_view version) {
    return static_cast<int>(platform::compare(device.systemVersion(), version, platform::CompareOptions::numeric));
}

std::shared_ptr<platform::UserDefaults> deviceIdSuite() {
    auto suite = platform::UserDefaults::suite(kDeviceIdSuite);
    if (!suite) platform::fatalError("Fatal error");
    return suite;
}

// A stored text wins over the current tracking state, which keeps the id stable when permission
// changes later. A stored value that is not text is ignored and overwritten.
std::optional<std::string> chooseDeviceId() {
    if (auto stored = deviceIdSuite()->object(kDeviceIdKey); stored && stored->stringValue()) {
        return *stored->stringValue();
    }
    // From 14.0 the authorization status decides and the older tracking flag is not consulted;
    // below 14.0 it is the reverse.
    bool advertising = UIDevice::systemVersionGreaterThanOrEqual("14.0")
                           ? TrackingManager::trackingAuthorizationStatus() ==
                                 platform::system::TrackingAuthorizationStatus::authorized
                           : UIDevice::isAdvertisingTrackingEnabled();
    std::optional<std::string> candidate = advertising ? UIDevice::idfa() : UIDevice::idfv();
    // Nothing is stored on this path, so the next process gets another chance to choose an id.
    if (!candidate) return std::nullopt;
    deviceIdSuite()->set(platform::PropertyList(*candidate), kDeviceIdKey);
    return candidate;
}

// Takes the bare number so that a status beyond the four known ones still gets a text, "unknown".
// The views point to literals and stay valid.
std::string_view trackingStatusText(unsigned code) {
    switch (code) {
        case 0: return "not_determined";
        case 1: return "restricted";
        case 2: return "denied";
        case 3: return "authorized";
        default: return "unknown";
    }
}

// The carrier of the first subscription in the platform's own order.
std::optional<Carrier> firstCarrier() {
    platform::system::TelephonyNetworkInfo info;
    // From 12.0 the platform lists a carrier per subscription; older systems report a single one.
    if (UIDevice::systemVersionGreaterThanOrEqual("12.0")) {
        auto providers = info.serviceSubscriberCellularProviders();
        if (!providers || providers->empty()) return std::nullopt;
        return providers->front().second;
    }
    return info.subscriberCellularProvider();
}

Model detectModel() {
    platform::system::UtsName record{};
    platform::system::uname(record);
    // The field has a fixed size, so the length is bounded by it in case no zero byte is present.
    std::string_view machine(record.machine.data(), strnlen(record.machine.data(), record.machine.size()));
    if (!detail::isValidUtf8(machine)) return Model::unrecognized;
    auto model = detail::modelForHardwareIdentifier(machine);
    if (!model) return Model::unrecognized;
    // On a simulator the machine name does not tell which device is simulated; the environment
    // does. If the variable is absent or its identifier is unknown, the answer stays
    // Model::simulator, not unrecognized.
    if (rawValue(*model) == rawValue(Model::simulator)) {
        auto simulated = platform::system::environmentValue(platform::system::kSimulatorModelIdentifierKey);
        if (simulated) {
            if (auto named = detail::modelForHardwareIdentifier(*simulated)) return *named;
        }
        return Model::simulator;
    }
    return *model;
}

}  // namespace

bool UIDevice::isIPad() {
    static LazyFact<bool> f([] { return Device::current().userInterfaceIdiom() == platform::system::UserInterfaceIdiom::pad; });
    return f.get();
}

std::string UIDevice::idfa() { return AdIdentifierManager::shared().advertisingIdentifier(); }

UIDevice::Text UIDevice::idfv() { return Device::current().identifierForVendor(); }

// A null result is cached too: a vendor identifier that appears later is not noticed until the
// next process.
UIDevice::Text UIDevice::deviceId() {
    static LazyFact<Text> f(chooseDeviceId);
    return f.get();
}

bool UIDevice::isAdvertisingTrackingEnabled() { return AdIdentifierManager::shared().isAdvertisingTrackingEnabled(); }

std::string UIDevice::appTrackingAuthorizationStatus() {
    if (systemVersionGreaterThanOrEqual("14.0")) {
        return std::string(trackingStatusText(rawValue(TrackingManager::trackingAuthorizationStatus())));
    }
    // Below 14.0 there are just two answers, taken from the tracking flag.
    return isAdvertisingTrackingEnabled() ? "authorized" : "denied";
}

UIDevice::Text UIDevice::carrierName() {
    auto carrier = firstCarrier();
    return carrier ? carrier->carrierName() : std::nullopt;
}

UIDevice::Text UIDevice::carrierISO() {
    auto carrier = firstCarrier();
    return carrier ? carrier->isoCountryCode() : std::nullopt;
}

// The Device overloads do the comparison; those without a device apply them to Device::current(),
// and the version is read again on each call.
bool UIDevice::systemVersionEqual(const Device& d, std::string_view v) { return compareVersion(d, v) == 0; }
bool UIDevice::systemVersionGreater(const Device& d, std::string_view v) { return compareVersion(d, v) > 0; }
bool UIDevice::systemVersionGreaterThanOrEqual(const Device& d, std::string_view v) { return compareVersion(d, v) >= 0; }
bool UIDevice::systemVersionLess(const Device& d, std::string_view v) { return compareVersion(d, v) < 0; }
bool UIDevice::systemVersionLessThanOrEqual(const Device& d, std::string_view v) { return compareVersion(d, v) <= 0; }
bool UIDevice::systemVersionEqual(std::string_view v) { return systemVersionEqual(Device::current(), v); }
bool UIDevice::systemVersionGreater(std::string_view v) { return systemVersionGreater(Device::current(), v); }
bool UIDevice::systemVersionGreaterThanOrEqual(std::string_view v) { return systemVersionGreaterThanOrEqual(Device::current(), v); }
bool UIDevice::systemVersionLess(std::string_view v) { return systemVersionLess(Device::current(), v); }
bool UIDevice::systemVersionLessThanOrEqual(std::string_view v) { return systemVersionLessThanOrEqual(Device::current(), v); }

Model UIDevice::type() {
    static LazyFact<Model> f(detectModel);
    return f.get();
}

// Bypasses the cache of type() and runs the detection on each call.
Model UIDevice::type(const Device&) { return detectModel(); }

OBJCModel UIDevice::objcType() {
    static LazyFact<OBJCModel> f([] { return objcModel(type()); });
    return f.get();
}

std::string UIDevice::modelName() {
    static LazyFact<std::string> f([] { return std::string(rawValue(type())); });
    return f.get();
}

bool UIDevice::isSmall() {
    static LazyFact<bool> f([] {
        // Whole names are compared, so "iPhone SE 2" does not match "iPhone SE" and is not small.
        constexpr std::string_view small[] = {"iPhone 4", "iPhone 4S", "iPhone 5", "iPhone 5C", "iPhone 5S", "iPhone SE"};
        std::string_view name = rawValue(type());
        return std::find(std::begin(small), std::end(small), name) != std::end(small);
    });
    return f.get();
}

}  // namespace arbolt
