#pragma once
// The backend client's rows of the developer menu, all for staff:
//  - "Experiments" (and "All Experiments" inside it): the experiments
//    screen on a client of the page, "Apply changes", "Disable segmentation
//    in all experiments" and, on the all-experiments page, "Enable
//    segmentation";
//  - "Backend Endpoint": production, the configured pre-production and
//    staging endpoints, or a custom https address;
//  - "Clean app" and "Clean Storage": removal of the cached setup response,
//    the keychain, the user defaults, the stored files, the backend user.
// Every action ends in an alert; those whose effect needs a new launch
// offer a button that ends the process after logging why.
//
//   auto item = SecretMenuItems::experiments(vantor, stateManager);
//   menu.registerItems(secretmenu::AccessLevel::wrenlet, [=] { return secretmenu::Items{item}; });
//
// The templates only bind the client and its state manager to the
// closures the rows are built from (SecretMenuRows below).
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "SecretMenu/SecretMenu.hpp"
#include "Tinglet/Tinglet.hpp"
#include "Vantor/BackendEndpoint.hpp"
#include "Vantor/BackendEndpointOverride.hpp"
#include "Vantor/CleanupParameters.hpp"
#include "Vantor/ExperimentsClient.hpp"
#include "Vantor/StateManager.hpp"
#include "Vantor/Vantor.hpp"
#include "platform/concurrency/Task.hpp"
#include "platform/foundation/URL.hpp"

namespace platform {
class FileManager;
}

namespace vantor {

/// The rows, built from closures over the client.
namespace SecretMenuRows {

using Effect = std::function<platform::Task<void>()>;
using MakeClient = std::function<std::shared_ptr<ExperimentsClient>(std::string listingPath)>;

/// "The operation was successful" with "Crash 💥", which ends the process
/// after logging why; made once and shared.
const secretmenu::Alert& operationSucceededAlert();
/// "The operation failed <error>" with "Crash 💥", which only closes it.
secretmenu::Alert operationFailedAlert(const std::exception_ptr& error);
/// An action row that awaits `effect` and returns one of the two alerts.
secretmenu::Item experimentsAction(std::string title, Effect effect);

/// The "Experiments" menu: its own client over "/v2/secret/experiments".
secretmenu::Item experiments(MakeClient makeClient, Effect exclude, Effect include);
/// The "All Experiments" menu: its own client over "/v2/secret/all-experiments".
secretmenu::Item allExperiments(const MakeClient& makeClient, Effect exclude, Effect include);

/// "Production", or the override's option text.
std::string optionTitle(const std::optional<BackendEndpointOverride>& override);
/// The typed address accepted as a custom endpoint: one final "/" removed,
/// then a URL whose scheme is exactly "https"; none otherwise.
std::optional<platform::URL> acceptedCustomURL(std::string text);
/// The "Backend Endpoint" choice list over the current override.
secretmenu::Item backendEndpoint(const BackendEndpoint& endpoint,
                                 std::function<std::optional<BackendEndpointOverride>()> current,
                                 std::function<void(std::optional<BackendEndpointOverride>)> store);

/// "Action successful" with "Crash NOW", which ends the process after
/// logging why; made once and shared.
const secretmenu::Alert& successAlert();
/// "The operation failed <error>" with "OK".
secretmenu::Alert failureAlert(const std::exception_ptr& error);
/// Deletes every keychain item of the five item classes.
void cleanKeychain();
/// Removes every key of the standard user defaults and of each suite.
void cleanUserDefaults(const std::set<std::string>& suiteNames);
/// Removes the top-level items of Documents and Library, then `files`,
/// each once, each reported to `tinglet` as an operation.
void cleanFiles(const std::vector<platform::URL>& files, const tinglet::Tinglet& tinglet);
/// Removes one item, reported as started, then completed or failed.
void cleanFile(const platform::URL& url, const tinglet::Tinglet& tinglet, const platform::FileManager& fileManager);
/// The last two path components ("Library/Caches"); the relative path of a
/// shorter one.
std::string shortPath(const platform::URL& url);
/// Keychain, user defaults, files, then the custom steps one by one.
platform::Task<secretmenu::Alert> cleanAllStorages(CleanupParameters parameters, tinglet::Tinglet tinglet);
/// The backend user's deletion, then (when it succeeded) every storage.
secretmenu::Item cleanAllStoragesAndBackendUser(secretmenu::Item::Content content, Effect deleteUser,
                                                CleanupParameters parameters, tinglet::Tinglet tinglet);
/// The "Clean Storage" menu.
secretmenu::Item cleanStorage(Effect deleteUser, std::function<void()> clearCachedSetupResponse,
                              CleanupParameters parameters, tinglet::Tinglet tinglet);

}  // namespace SecretMenuRows

/// The rows over one backend client.
struct SecretMenuItems {
    template <VantorSettings S>
    using Manager = std::shared_ptr<VantorImplementation::StateManager<S>>;

    template <VantorSettings S>
    static secretmenu::Item experiments(Vantor<S> vantor, Manager<S> stateManager) {
        return SecretMenuRows::experiments(clientMaker(vantor, stateManager),
                                           [vantor] { return vantor.excludeFromSegmentation(); },
                                           [vantor] { return vantor.includeInSegmentation(); });
    }

    template <VantorSettings S>
    static secretmenu::Item allExperiments(Vantor<S> vantor, Manager<S> stateManager) {
        return SecretMenuRows::allExperiments(clientMaker(vantor, stateManager),
                                              [vantor] { return vantor.excludeFromSegmentation(); },
                                              [vantor] { return vantor.includeInSegmentation(); });
    }

    template <VantorSettings S>
    static secretmenu::Item backendEndpoint(const BackendEndpoint& endpoint, Manager<S> stateManager) {
        return SecretMenuRows::backendEndpoint(
            endpoint, [stateManager] { return stateManager->currentState().backendEndpointOverride(); },
            [stateManager](std::optional<BackendEndpointOverride> override) {
                stateManager->updateBackendEndpointOverride(std::move(override));
            });
    }

    template <VantorSettings S>
    static secretmenu::Item cleanStorage(Vantor<S> vantor, CleanupParameters parameters, tinglet::Tinglet tinglet,
                                         Manager<S> stateManager) {
        return SecretMenuRows::cleanStorage(deleteUser(vantor), [stateManager] { stateManager->clearCachedSetupResponse(); },
                                            std::move(parameters), std::move(tinglet));
    }

    template <VantorSettings S>
    static secretmenu::Item cleanAllStoragesAndBackendUser(secretmenu::Item::Content content, Vantor<S> vantor,
                                                           CleanupParameters parameters, tinglet::Tinglet tinglet) {
        return SecretMenuRows::cleanAllStoragesAndBackendUser(std::move(content), deleteUser(vantor),
                                                              std::move(parameters), std::move(tinglet));
    }

private:
    template <VantorSettings S>
    static SecretMenuRows::MakeClient clientMaker(Vantor<S> vantor, Manager<S> stateManager) {
        return [vantor, stateManager](std::string listingPath) {
            return ExperimentsClient::live(vantor, stateManager, std::move(listingPath));
        };
    }

    template <VantorSettings S>
    static SecretMenuRows::Effect deleteUser(Vantor<S> vantor) {
        return [vantor] { return vantor.deleteBackendUser(); };
    }
};

}  // namespace vantor
