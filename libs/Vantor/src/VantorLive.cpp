/*
 * Assembles the live pieces of the client: the request environment, the request signer and a
 * delayed debug event about a Wrenlet secret. The environment mixes values read once with closures
 * that are called later. The explicit instantiations at the end tie the client, state manager and
 * storage templates to AppSettings.
 */
#include "Vantor/VantorLive.hpp"

#include "platform/concurrency/DispatchTime.hpp"
#include "platform/foundation/Date.hpp"
#include "platform/foundation/UUID.hpp"

namespace vantor::VantorImplementation::detail {

namespace {
/// Delay of the staff-secret report after construction, in seconds.
constexpr double wrenletSecretReportDelay = 5;
}  // namespace

tinglet::DebugEvent wrenletSecretEvent() {
    tinglet::DebugEvent event;
    event.severity = tinglet::DebugEvent::Severity::info;
    event.categories = {"wrenlet_secret", "unexpected_non_nil_value"};
    event.description = "A non-nil Wrenlet secret was passed to a build for release or for real devices";
    return event;
}

// Returns without waiting; the event is built and tracked on the main queue about five seconds
// later. The closure holds its own tinglet and call site because the parameters are gone by then.
void scheduleWrenletSecretEvent(tinglet::Tinglet tinglet, tinglet::CallSite site) {
    platform::DispatchQueue::main().asyncAfter(
        platform::DispatchTime::now() + wrenletSecretReportDelay,
        [tinglet = std::move(tinglet), site = std::move(site)] { tinglet.track(wrenletSecretEvent(), site); });
}

// Both porterly and nimbl are dereferenced without a check, so they must be set. The base URL
// provider and the last settings hash provider are not assigned here.
Environment liveEnvironment(const LiveParameters& parameters) {
    Environment environment;
    // The identifiers, read once, in this order.
    const porterly::PorterlyManager& porterly = *parameters.porterly;
    environment.keychainID = porterly.keychainID().id;
    environment.keychainUserDefaultsID = porterly.keychainUserDefaultsID().id;
    environment.notBackuppableKeychainFileID = porterly.notBackuppableKeychainFileID().id;
    environment.userDefaultsID = porterly.userDefaultsID().id;
    environment.locale = Environment::UserLocale::current();

    environment.xbundle = parameters.xBundle;
    environment.zntID = parameters.zntID;
    // Wrapped in a closure so that the identifier is looked up when a caller asks for it, not
    // while the environment is built.
    environment.advertisingIdentifier = [] { return Environment::liveAdvertisingIdentifier(); };
    environment.device = Environment::Device::live();
    environment.installedBeforeNimbl = parameters.nimbl->installedBeforeNimbl();
    environment.adid = parameters.adjustID;
    environment.wrenletSecret = Environment::secret(parameters.wrenletSimulatorsSecret);
    environment.productionBaseURL = parameters.backendEndpoint.production;
    return environment;
}

// The clock and the identifier source are passed as functions, so each call to them yields the
// current time or a new UUID. Tests can pass fixed ones instead.
cryptalis::QuilletSigner liveSigner(std::string key) {
    return cryptalis::QuilletSigner::live(
        std::move(key), [] { return platform::Date::now(); }, [] { return platform::UUID().uuidString(); });
}

}  // namespace vantor::VantorImplementation::detail

namespace vantor {

template Vantor<AppSettings> Vantor<AppSettings>::live(const LiveParameters& parameters);
template std::optional<Vantor<AppSettings>> Vantor<AppSettings>::cached(
    const std::string& persistenceKey, const std::optional<std::string>& storageDirectoryName);

}  // namespace vantor

namespace vantor::VantorImplementation {

template class StateManager<AppSettings>;
template persistence::Storage<State<AppSettings>> StorageVantor::vantor<AppSettings>(
    const std::string& persistenceKey, const std::optional<std::string>& storageDirectoryName);

}  // namespace vantor::VantorImplementation
