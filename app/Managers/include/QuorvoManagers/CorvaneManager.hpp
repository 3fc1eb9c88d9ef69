#pragma once
// The application's one door to the remote-configuration client: it owns
// the process's client, keeps the current configuration as a dictionary
// that features read directly, starts it from the built-in default
// configuration, restores the configuration received in an earlier run
// ("corvane_configs_key" in standard user defaults), asks the client for a
// fresh one once per launch (6-second attribution wait) and announces the
// completion of that update on `onStart` (true, 0.1 s after it, replayed to
// later subscribers). A received configuration replaces `configs` whole.
//
// Readers look a key up in `configs`, check its type and fall back when the
// key is missing or of another type; they never fall back to the default
// table once a stored or received configuration has replaced it.
//
// Main thread only. The client's completion and the delayed emission hold
// the manager weakly.
//
//   auto manager = CorvaneManager::shared();   // created at launch
//   manager->onStart.subscribe([](bool) { /* route on */ });
//   if (auto* v = manager->configs.find("combined_permissions")) ...
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/PropertyList.hpp"
#include "platform/foundation/URL.hpp"
#include "platform/rx/ReplaySubject.hpp"

namespace arbolt {
class ARBCorvaneConfig;
}

namespace quorvo::managers {

/// Text keys to property-list values.
using RemoteConfiguration = platform::PropertyList::Dictionary;

/// Deployment settings of the remote-configuration service. Their defaults
/// come from the build configuration; a reset restores them.
struct CorvaneSettings {
    /// 36 characters in the UUID form; also a path segment of the list URL.
    std::string apiKey;
    /// 36 characters in the UUID form; signs the client's requests only.
    std::string apiSecret;
    /// 6 characters: the attribution event reported when a track id is assigned.
    std::string attributionEventToken;
    /// The HTTPS base of the service's file host (no trailing "/").
    std::string fileHost;
    /// The service's base URL; nothing: the client's built-in one.
    std::optional<std::string> serviceBaseURL;

    /// fileHost + "/uploads/config/" + apiKey + "/5.9.5.json".
    std::string configsListURLText() const;

    static CorvaneSettings defaults();
    static CorvaneSettings current();
    static void setCurrent(CorvaneSettings settings);
};

class CorvaneManager : public std::enable_shared_from_this<CorvaneManager> {
    struct Private {};

public:
    static constexpr std::string_view configsKey = "corvane_configs_key";
    static constexpr double updateTimeout = 6.0;
    /// The delay between the update's completion and `onStart`.
    static constexpr double startDelay = 0.1;

    /// The process-wide manager, created (and started) on first use with the
    /// current settings; a reset drops it.
    static std::shared_ptr<CorvaneManager> shared();
    /// Replaces the process-wide manager (previews and tests of readers).
    static void setShared(std::shared_ptr<CorvaneManager> manager);
    /// A started manager: the whole creation sequence, one update request.
    /// A list URL text that is not a URL stops the process.
    static std::shared_ptr<CorvaneManager> make(const CorvaneSettings& settings = CorvaneSettings::current());
    /// A manager that only holds `configs` (and the client, when given); it
    /// requests nothing and never emits on `onStart`.
    static std::shared_ptr<CorvaneManager> holding(RemoteConfiguration configs,
                                                   std::shared_ptr<arbolt::ARBCorvaneConfig> client = nullptr);

    /// The built-in default configuration.
    static const RemoteConfiguration& defaultConfiguration();

    CorvaneManager(Private, platform::URL configsListUrl);

    /// The client; set once during creation, kept for the whole run.
    std::shared_ptr<arbolt::ARBCorvaneConfig> cvConfigs;
    /// Emits true once the first update has completed.
    platform::rx::ReplaySubject<bool> onStart{1};
    /// The longest wait for attribution data before the client asks.
    double timeout = updateTimeout;
    platform::URL configsListUrl;
    /// The current configuration; written only by the manager.
    RemoteConfiguration configs;

private:
    void start(const CorvaneSettings& settings);
    void updateCompleted(const std::optional<RemoteConfiguration>& received);
};

}  // namespace quorvo::managers
