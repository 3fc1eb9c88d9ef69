/*
 * Supplies the app's remote configuration and owns the client that fetches it. start() layers
 * three sources: built-in defaults, then the dictionary stored by an earlier run, then the
 * client's answer, which is stored for the next run. Each layer replaces the one before as a
 * whole. onStart fires a short delay after the update call reports back, with or without a new
 * configuration. The shared manager sits in a mutex-guarded slot that can be replaced or reset.
 */
#include "QuorvoManagers/CorvaneManager.hpp"

#include <mutex>

#include "Arbolt_CorvaneConfig/ARBCorvaneConfig.hpp"
#include "QuorvoSDK/AccountManager.hpp"
#include "platform/concurrency/DispatchQueue.hpp"
#include "platform/core/Fatal.hpp"
#include "platform/core/ResettableSetting.hpp"
#include "platform/foundation/PropertyListJSONConversion.hpp"
#include "platform/foundation/UserDefaults.hpp"

#ifndef QUORVO_CORVANE_API_KEY
// Applies only when the build doesn't define the macro itself; the same holds for the three below.
#define QUORVO_CORVANE_API_KEY "5D3C2A71-9E4B-4F0A-8C61-2B7E9D104A35"
#endif
#ifndef QUORVO_CORVANE_API_SECRET
#define QUORVO_CORVANE_API_SECRET "C0A91F2E-6B7D-4E38-A5C4-91D2E8F3B760"
#endif
#ifndef QUORVO_CORVANE_TRACK_TOKEN
#define QUORVO_CORVANE_TRACK_TOKEN "k3tq9v"
#endif
#ifndef QUORVO_CORVANE_FILE_HOST
#define QUORVO_CORVANE_FILE_HOST "https://config.quorvo.app"
#endif

namespace quorvo::managers {
namespace {

using platform::PropertyList;

platform::ResettableSetting<CorvaneSettings>& settingsStore() {
    static platform::ResettableSetting<CorvaneSettings> setting("quorvo.managers.CorvaneSettings",
                                                                [] { return CorvaneSettings::defaults(); });
    return setting;
}

struct SharedSlot {
    std::mutex mutex;
    std::shared_ptr<CorvaneManager> manager;
};

// The slot is allocated once and not freed, so code running during static destruction can still
// lock its mutex. The reset hook is registered in the same one-time step.
SharedSlot& sharedSlot() {
    static SharedSlot* slot = [] {
        auto* made = new SharedSlot();
        platform::registerResetHook("quorvo.managers.CorvaneManager.shared", [made] {
            // Declared before the lock so that it is destroyed after it: the old manager then dies
            // with the mutex released, and a destructor that reaches shared() can't deadlock.
            std::shared_ptr<CorvaneManager> dropped;
            std::lock_guard lock(made->mutex);
            dropped.swap(made->manager);
        });
        return made;
    }();
    return *slot;
}

// Besides being the first value of configs, this dictionary is handed to the client as its
// default, so it must stay convertible to JSON.
RemoteConfiguration makeDefaultConfiguration() {
    // Holds the six keys that AllowTrackingViewData requires; without one of them its constructor
    // would discard the rest and use the localized fallback. Variation 3 maps to v3 there.
    const PropertyList::Dictionary allowTrackingScreen{
        {"show", PropertyList(false)},
        {"variation", PropertyList(3)},
        {"title_text", PropertyList("Take a control with Quorvo")},
        {"details1_text", PropertyList("We\u2019ll use your depersonalized data to create a better Quorvo product "
                                       "experience.")},
        {"details2_text",
         PropertyList("We'll use bug reports, chrashes and analytics to constantly improve the Quorvo.")},
        {"use_dark_mode", PropertyList(true)},
    };
    return {
        {"combined_permissions", PropertyList(true)},
        {"onboarding_email_step", PropertyList(false)},
        {"use_firebase2FA", PropertyList(true)},
        {"consent_cta_text", PropertyList("label.continue")},
        {"show_calendar_feature", PropertyList(true)},
        {"review_app_launch_count", PropertyList(0)},
        {"show_idfa_prompt_before_paywall", PropertyList(false)},
        {"automatic_call_recording_enabled", PropertyList(false)},
        {"acr_allowed_country_codes",
         PropertyList(std::vector<std::string>{"US", "CA", "AU", "GB", "IL", "IT", "MX", "JP", "ES", "CN"})},
        {"trigger_events", PropertyList(PropertyList::Dictionary{})},
        {"custom_review_trigger_events", PropertyList(PropertyList::Dictionary{})},
        {"announcement_version", PropertyList(0)},
        {"defaulting_ACR", PropertyList(true)},
        {"show_ask_for_recording_permission_alert", PropertyList(false)},
        {"show_sms_opt_in_option", PropertyList(false)},
        {"show_account_deletion", PropertyList(false)},
        {"allow_tracking_screen", PropertyList(allowTrackingScreen)},
    };
}

}  // namespace

std::string CorvaneSettings::configsListURLText() const { return fileHost + "/uploads/config/" + apiKey + "/5.9.5.json"; }

CorvaneSettings CorvaneSettings::defaults() {
    // The values are positional, so their order must follow the field order of CorvaneSettings.
    return {QUORVO_CORVANE_API_KEY, QUORVO_CORVANE_API_SECRET, QUORVO_CORVANE_TRACK_TOKEN, QUORVO_CORVANE_FILE_HOST,
            std::nullopt};
}

CorvaneSettings CorvaneSettings::current() { return settingsStore().current(); }
void CorvaneSettings::setCurrent(CorvaneSettings settings) { settingsStore().set(std::move(settings)); }

const RemoteConfiguration& CorvaneManager::defaultConfiguration() {
    static const RemoteConfiguration configuration = makeDefaultConfiguration();
    return configuration;
}

CorvaneManager::CorvaneManager(Private, platform::URL configsListUrl) : configsListUrl(std::move(configsListUrl)) {}

std::shared_ptr<CorvaneManager> CorvaneManager::shared() {
    auto& slot = sharedSlot();
    {
        std::lock_guard lock(slot.mutex);
        if (slot.manager) return slot.manager;
    }
    // Created outside the lock: creation reads the account store and starts
    // the client, which may read configuration back through shared().
    auto made = make();
    std::lock_guard lock(slot.mutex);
    // Another thread may have filled the slot in the meantime. The manager stored first is kept
    // and returned to both, and the surplus one is released after the lock.
    if (!slot.manager) slot.manager = made;
    return slot.manager;
}

// Passing null empties the slot, and the next shared() call creates a new manager. As in the reset
// hook, the old one is released after the lock.
void CorvaneManager::setShared(std::shared_ptr<CorvaneManager> manager) {
    auto& slot = sharedSlot();
    std::shared_ptr<CorvaneManager> dropped;
    std::lock_guard lock(slot.mutex);
    dropped.swap(slot.manager);
    slot.manager = std::move(manager);
}

std::shared_ptr<CorvaneManager> CorvaneManager::make(const CorvaneSettings& settings) {
    auto url = platform::URL::make(settings.configsListURLText());
    // The text is built from settings, so a malformed one is treated as a setup error and ends the
    // process.
    if (!url) platform::fatalError("CorvaneManager: the configuration-list URL is not a URL");
    auto manager = std::make_shared<CorvaneManager>(Private{}, std::move(*url));
    // Called after make_shared because start() takes a weak pointer to the object, which would be
    // empty inside the constructor.
    manager->start(settings);
    return manager;
}

// Wraps a given configuration and client without calling start(): no stored values are read,
// nothing is fetched and onStart isn't fired from here. The URL merely fills the constructor's
// argument.
std::shared_ptr<CorvaneManager> CorvaneManager::holding(RemoteConfiguration configs,
                                                        std::shared_ptr<arbolt::ARBCorvaneConfig> client) {
    auto manager = std::make_shared<CorvaneManager>(Private{}, *platform::URL::make("https://localhost/"));
    manager->configs = std::move(configs);
    manager->cvConfigs = std::move(client);
    return manager;
}

void CorvaneManager::start(const CorvaneSettings& settings) {
    // The defaults must be in place before the parameters are built, since defaultConfig is made
    // from configs; the stored dictionary is loaded after that so it doesn't leak into the
    // client's defaults.
    configs = defaultConfiguration();
    const auto account = sdk::AccountManager::loadStoredInfo();
    // A stored account without a phone number still counts as a new user.
    const bool oldUser = account && account->phoneNumber.has_value();

    arbolt::ARBCorvaneConfig::Parameters parameters;
    parameters.apiKey = settings.apiKey;
    parameters.apiSecret = settings.apiSecret;
    parameters.defaultConfig = platform::jsonFromPropertyList(configs);
    parameters.oldUser = oldUser;
    parameters.configsListUrl = configsListUrl;
    parameters.configValidationSchema = platform::JSONObject{};  // empty, not absent
    parameters.adjustLDTrackToken = settings.attributionEventToken;
    parameters.adjustSubLDTrackToken = std::nullopt;
    if (settings.serviceBaseURL) parameters.baseUrl = platform::URL::make(*settings.serviceBaseURL);
    cvConfigs = arbolt::ARBCorvaneConfig::make(std::move(parameters));

    // The configuration of the previous run, when it is a dictionary.
    if (auto stored = platform::UserDefaults::standard()->dictionary(configsKey)) configs = std::move(*stored);

    std::weak_ptr<CorvaneManager> weak = weak_from_this();
    cvConfigs->updateWithTimeout(timeout, [weak](std::optional<std::string>, std::optional<arbolt::ARBConfig> config) {
        std::optional<RemoteConfiguration> received;
        // Stays empty when no configuration came or when it can't be converted, and then neither
        // the stored dictionary nor configs changes.
        if (config) received = platform::propertyListFromJSON(*config);
        if (received) {
            // Kept for the next run even when the manager is gone.
            platform::UserDefaults::standard()->set(PropertyList(*received), configsKey);
        }
        if (auto self = weak.lock()) self->updateCompleted(received);
    });
}

// An empty result keeps the stored or default values and still leads to onStart, so waiting code
// isn't held up by a failed fetch. configs is assigned before the delay begins, so subscribers
// read the new values.
void CorvaneManager::updateCompleted(const std::optional<RemoteConfiguration>& received) {
    if (received) configs = *received;
    std::weak_ptr<CorvaneManager> weak = weak_from_this();
    platform::DispatchQueue::main().asyncAfter(platform::DispatchTime::now() + startDelay, [weak] {
        if (auto self = weak.lock()) self->onStart.onNext(true);
    });
}

}  // namespace quorvo::managers
