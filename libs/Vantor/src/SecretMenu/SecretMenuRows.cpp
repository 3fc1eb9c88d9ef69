/*
 * Builds the secret menu's rows for experiments, the backend endpoint and storage cleaning,
 * together with the work behind them. Rows hold closures that start a task when chosen, and the
 * task's result is the alert to show, or none. The experiments rows share a client between the
 * screen where choices are made and the row that applies them. The endpoint row maps option titles
 * back to overrides and stores the chosen one through a callback. The cleaning rows clear one
 * store each or run all the steps in sequence, turning failures of the user deletion and of custom
 * steps into alerts.
 */
#include <cstdio>
#include <iostream>

#include "Brasko/CollectionHelpers.hpp"
#include "Vantor/ErrorText.hpp"
#include "Vantor/ExperimentsViews.hpp"
#include "Vantor/SecretMenuItems.hpp"
#include "Vantor/VantorLogger.hpp"
#include "platform/concurrency/DispatchQueue.hpp"
#include "platform/foundation/FileManager.hpp"
#include "platform/foundation/UUID.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/security/SecConstants.hpp"
#include "platform/security/SecItem.hpp"
#include "platform/uikit/AlertController.hpp"
#include "platform/uikit/TextField.hpp"

namespace vantor::SecretMenuRows {

namespace {

using secretmenu::Alert;
using secretmenu::Item;
using secretmenu::Items;

constexpr const char* experimentsListingPath = "/v2/secret/experiments";
constexpr const char* allExperimentsListingPath = "/v2/secret/all-experiments";
constexpr const char* crashAfterCleanMessage = "Crash the app from SecretMenu after storage clean";

// Turns an exception from the effect into the failure alert, so the menu gets an alert either way.
// The effect is taken by value, which keeps it alive in the coroutine frame while it is awaited.
platform::Task<std::optional<Alert>> runExperimentsAction(Effect effect) {
    try {
        co_await effect();
    } catch (...) {
        co_return operationFailedAlert(std::current_exception());
    }
    co_return operationSucceededAlert();
}

// Wraps a builder that has nothing to wait for in the task that a menu's loader must return.
platform::Task<Items> itemsNow(std::function<Items()> build) { co_return build(); }

// The screen is built when the closure runs, but with the client captured here, so it works on the
// same choices as the rows that share that client.
Item experimentsScreenRow(std::shared_ptr<ExperimentsClient> client) {
    return Item::swiftUI([client] { return platform::swiftui::AnyView(ExperimentsScreen{client}); });
}

}  // namespace

// One alert is built on the first call and lives until the program ends, so the returned reference
// stays valid.
const Alert& operationSucceededAlert() {
    static const Alert alert{"The operation was successful",
                             std::nullopt,
                             {Alert::Action{"Crash 💥", platform::ui::AlertActionStyle::defaultStyle,
                                            [](platform::ui::AlertController&) {
                                                vantorLogger().fault(crashToUpdateExperimentsMessage);
                                            }}},
                             {}};
    return alert;
}

Alert operationFailedAlert(const std::exception_ptr& error) {
    return Alert{"The operation failed " + errorDescription(error),
                 std::nullopt,
                 {Alert::Action{"Crash 💥", platform::ui::AlertActionStyle::cancel, [](platform::ui::AlertController&) {}}},
                 {}};
}

// The effect is kept in the closure and copied into a new task for each run, so it has to bear
// being called more than once.
Item experimentsAction(std::string title, Effect effect) {
    return Item::action(Item::Content::make(std::move(title)), true,
                        [effect = std::move(effect)] { return runExperimentsAction(effect); });
}

Item experiments(MakeClient makeClient, Effect exclude, Effect include) {
    auto client = makeClient(experimentsListingPath);
    // Uses the same client as the experiments screen below. The screen sends its selections to
    // that client, and with a separate one this row would not apply them.
    Item apply = experimentsAction("Apply changes", [client] { return client->applyForcedSegments(); });
    Item disable = experimentsAction("Disable segmentation in all experiments", exclude);
    return Item::menu(Item::Content::make("Experiments", "🧪"),
                      [=] {
                          return itemsNow([=] {
                              // A new "All Experiments" row, with a new client, at every load.
                              return Items{allExperiments(makeClient, exclude, include), apply, disable,
                                           experimentsScreenRow(client)};
                          });
                      });
}

// The client and the rows are made once per call, and reloading this menu returns copies of the
// same rows. A fresh client comes from calling this function again, as the loader of the outer
// menu does.
Item allExperiments(const MakeClient& makeClient, Effect exclude, Effect include) {
    auto client = makeClient(allExperimentsListingPath);
    Items rows{experimentsAction("Apply changes", [client] { return client->applyForcedSegments(); }),
               experimentsAction("Disable segmentation in all experiments", std::move(exclude)),
               experimentsAction("Enable segmentation", std::move(include)), experimentsScreenRow(client)};
    return Item::menu(Item::Content::make("All Experiments"), [rows] { return itemsNow([rows] { return rows; }); });
}

// --- Backend endpoint ----------------------------------------------------------------------------

std::string optionTitle(const std::optional<BackendEndpointOverride>& override) {
    // Titles also serve as keys: onSelect finds an override by its title, and the radio group
    // marks the current option by it. Two kinds with one title could not be told apart.
    if (!override) return "Production";
    switch (override->kind()) {
        case BackendEndpointOverride::Case::preProduction: return "Preproduction";
        case BackendEndpointOverride::Case::staging: return "Staging";
        case BackendEndpointOverride::Case::custom: return "Custom";
    }
    return "Production";
}

// Returns nothing unless the text parses as a URL with the scheme https, so http or a bare host
// name is refused. One trailing slash is removed first; of two, one remains. The check for empty
// text comes first because back() on an empty string is undefined.
std::optional<platform::URL> acceptedCustomURL(std::string text) {
    if (!text.empty() && text.back() == '/') text.pop_back();
    auto url = platform::URL::make(text);
    if (!url || url->scheme() != std::optional<std::string>("https")) return std::nullopt;
    return url;
}

Item backendEndpoint(const BackendEndpoint& endpoint, std::function<std::optional<BackendEndpointOverride>()> current,
                     std::function<void(std::optional<BackendEndpointOverride>)> store) {
    // The overrides a choice stands for; the custom entry is a marker whose
    // URL is asked for when it is chosen.
    std::vector<std::optional<BackendEndpointOverride>> candidates{std::nullopt};
    // An endpoint without this URL gets no such option. Production, the empty override, and the
    // custom entry are offered in any case.
    if (endpoint.preProduction) candidates.push_back(BackendEndpointOverride::preProduction(*endpoint.preProduction));
    if (endpoint.staging) candidates.push_back(BackendEndpointOverride::staging(*endpoint.staging));
    candidates.push_back(BackendEndpointOverride::custom(endpoint.production));
    candidates = brasko::removingDuplicates(candidates);

    std::vector<Item::Content> options;
    for (const auto& candidate : candidates) {
        const std::string title = optionTitle(candidate);
        Item::Content::OptionalTextProvider subtitle = [] { return std::optional<std::string>(); };
        if (candidate && candidate->kind() == BackendEndpointOverride::Case::custom) {
            // Asks for the stored override each time the subtitle is needed, so a URL entered
            // after the menu was built is the one shown.
            subtitle = [current]() -> std::optional<std::string> {
                const auto override = current();
                if (override && override->kind() == BackendEndpointOverride::Case::custom) {
                    return override->url().absoluteString();
                }
                return std::nullopt;
            };
        }
        options.push_back(Item::Content{title, [title] { return title; },
                                        [] { return std::optional<std::string>(); }, std::move(subtitle)});
    }
    // Leaves out the empty override that stands for production. Its title therefore finds no match
    // in onSelect, and that case clears the stored override.
    std::vector<BackendEndpointOverride> selectable;
    for (const auto& candidate : candidates)
        if (candidate) selectable.push_back(*candidate);

    // A coroutine lambda keeps its captures in the closure object, not in the coroutine frame, so
    // the closure must outlive the task it returns.
    auto onSelect = [selectable, store](std::string chosen) -> platform::Task<std::optional<Alert>> {
        const BackendEndpointOverride* found = nullptr;
        for (const auto& candidate : selectable) {
            if (optionTitle(candidate) == chosen) {
                found = &candidate;
                break;
            }
        }
        if (!found) {
            store(std::nullopt);
            co_return std::nullopt;
        }
        // Fixed endpoints are stored at once and need no alert. For the custom entry nothing is
        // stored yet: that waits until Ok is pressed with an acceptable URL.
        if (found->kind() != BackendEndpointOverride::Case::custom) {
            store(*found);
            co_return std::nullopt;
        }
        Alert::Action ok{"Ok", platform::ui::AlertActionStyle::defaultStyle,
                         [store](platform::ui::AlertController& controller) {
                             const auto& fields = controller.textFields();
                             // Pressing Ok with an empty field keeps the override that was in
                             // force.
                             if (fields.empty() || fields.front()->text().empty()) return;
                             // The alert is gone by the time the address is applied.
                             platform::DispatchQueue::main().async([store, text = fields.front()->text()] {
                                 if (auto url = acceptedCustomURL(text)) {
                                     store(BackendEndpointOverride::custom(*url));
                                 } else {
                                     // A refused address goes to the error stream and the stored
                                     // override stays unchanged.
                                     std::cerr << "Invalid URL" << std::endl;
                                 }
                             });
                         }};
        Alert::Action cancel{"Cancel", platform::ui::AlertActionStyle::cancel, [](platform::ui::AlertController&) {}};
        co_return Alert{"New URL",
                        "Input the new url you want to use.\nIt must start with https://",
                        {std::move(ok), std::move(cancel)},
                        {Alert::TextFieldConfig::standard()}};
    };
    return Item::radioGroup(Item::Content::make("Backend Endpoint", "🌏"), std::move(options),
                            [current] { return optionTitle(current()); }, std::move(onSelect));
}

// --- Storage clean-up ------------------------------------------------------------------------------

const Alert& successAlert() {
    // Shared by the cleaning rows and built once. Its button logs a fault with the clean-up
    // message.
    static const Alert alert{"Action successful",
                             "Please kill the app and restart it to properly reload the changes",
                             {Alert::Action{"Crash NOW", platform::ui::AlertActionStyle::destructive,
                                            [](platform::ui::AlertController&) {
                                                vantorLogger().fault(crashAfterCleanMessage);
                                            }}},
                             {}};
    return alert;
}

Alert failureAlert(const std::exception_ptr& error) {
    return Alert{"The operation failed " + errorDescription(error), std::nullopt, {Alert::Action::ok()}, {}};
}

// Issues one delete per item class, since a query names a single class. With no other attribute in
// the query, it matches whatever items of that class the app can reach, not just those written by
// this library.
void cleanKeychain() {
    for (std::string_view itemClass : {platform::security::kSecClassGenericPassword,
                                       platform::security::kSecClassInternetPassword,
                                       platform::security::kSecClassCertificate, platform::security::kSecClassKey,
                                       platform::security::kSecClassIdentity}) {
        const platform::security::SecDictionary query{{platform::security::kSecClass, itemClass}};
        static_cast<void>(platform::security::SecItemDelete(query));  // nothing found is fine too
    }
}

// The standard defaults are cleared even when no suite names are given. A name for which no suite
// can be opened is skipped.
void cleanUserDefaults(const std::set<std::string>& suiteNames) {
    std::vector<std::shared_ptr<platform::UserDefaults>> targets{platform::UserDefaults::standard()};
    for (const auto& name : suiteNames)
        if (auto suite = platform::UserDefaults::suite(name)) targets.push_back(std::move(suite));
    for (const auto& target : targets) {
        for (const auto& entry : target->dictionaryRepresentation()) target->removeObject(entry.first);
    }
}

// Keeps the last two components: "/Library/Caches/images" becomes "Caches/images". With two
// components or fewer, as in "/Library", the relative path is returned whole, which also keeps the
// index below from going under zero.
std::string shortPath(const platform::URL& url) {
    // The root "/" counts as a component, as the platform's path components have it: "/Library/Caches" has three.
    const auto components = url.pathComponents();
    if (components.size() <= 2) return url.relativePath();
    return components[components.size() - 2] + "/" + components.back();
}

// Reports the removal of one item as a tracked operation. A failure is recorded and not passed on,
// so one item that cannot be removed does not stop cleanFiles from going on to the next. The event
// carries the shortened path, the log lines the full URL.
void cleanFile(const platform::URL& url, const tinglet::Tinglet& tinglet, const platform::FileManager& fileManager) {
    const tinglet::DebugEvent event(tinglet::DebugEvent::Severity::info, {"clean_file"}, std::nullopt, std::nullopt,
                                    {{"path", brasko::JSONValue(shortPath(url))}});
    // The start and its single outcome, completed or failed, must use this same ID to be matched.
    const std::string operation = platform::UUID().uuidString();
    tinglet.failableOperations.trackStarted(event, operation, tinglet::CallSite::current());
    try {
        fileManager.removeItem(url);
    } catch (...) {
        tinglet.failableOperations.trackFailed(event, operation, nullptr, tinglet::CallSite::current());
        vantorLogger().info("Failed cleaning path " + url.absoluteString());
        return;
    }
    tinglet.failableOperations.trackCompleted(event, operation, tinglet::CallSite::current());
    vantorLogger().info("Cleared path " + url.absoluteString());
}

// Gathers the entries inside the documents and library directories, adds the caller's files and
// removes them one by one. The two directories themselves are not put on the list. Listing is
// finished before the first removal, so no directory changes while it is being read.
void cleanFiles(const std::vector<platform::URL>& files, const tinglet::Tinglet& tinglet) {
    const auto fileManager = platform::FileManager::defaultManager();
    std::vector<platform::URL> removals;
    for (auto directory : {platform::SearchPathDirectory::documentDirectory,
                           platform::SearchPathDirectory::libraryDirectory}) {
        // The first URL found for a directory is the one used, and a directory with none is passed
        // over.
        const auto roots = fileManager->urls(directory);
        if (roots.empty()) continue;
        try {
            for (auto& item : fileManager->contentsOfDirectory(roots.front(), false)) removals.push_back(std::move(item));
        } catch (...) {
            // A root that cannot be listed contributes nothing.
        }
    }
    removals.insert(removals.end(), files.begin(), files.end());
    // A file that the caller names may also have turned up in a listing. Without this step it
    // would be removed twice, and the second attempt could be tracked as a failure.
    for (const auto& url : brasko::uniqued(removals)) cleanFile(url, tinglet, *fileManager);
}

// Clears the keychain, the defaults and the files before the custom steps, so those steps run with
// the local stores already cleaned. Parameters are taken by value because the coroutine still
// needs them after it has been suspended.
platform::Task<Alert> cleanAllStorages(CleanupParameters parameters, tinglet::Tinglet tinglet) {
    cleanKeychain();
    cleanUserDefaults(parameters.suiteNames);
    cleanFiles(parameters.files, tinglet);
    // The steps run one after another in the given order. The first that throws ends the run with
    // the failure alert: later steps are skipped, and what was cleaned before is not restored.
    for (const auto& step : parameters.custom) {
        try {
            co_await step();
        } catch (...) {
            co_return failureAlert(std::current_exception());
        }
    }
    co_return successAlert();
}

namespace {

// Waits for the deletion to finish before any local cleaning. An effect that returns without
// throwing counts as success.
platform::Task<std::optional<Alert>> deleteUserThenClean(Effect deleteUser, CleanupParameters parameters,
                                                         tinglet::Tinglet tinglet) {
    try {
        co_await deleteUser();
    } catch (...) {
        co_return failureAlert(std::current_exception());  // nothing local is touched
    }
    co_return co_await cleanAllStorages(std::move(parameters), std::move(tinglet));
}

// For steps that run to their end without waiting. The success alert follows whenever the step
// returns; an exception is not caught here and leaves through the task.
platform::Task<std::optional<Alert>> succeedingAfter(std::function<void()> step) {
    step();
    co_return successAlert();
}

// Converts the plain alert from cleanAllStorages into the optional one that an action's task
// returns.
platform::Task<std::optional<Alert>> cleaningAll(CleanupParameters parameters, tinglet::Tinglet tinglet) {
    co_return co_await cleanAllStorages(std::move(parameters), std::move(tinglet));
}

}  // namespace

// The closure copies its arguments and passes copies on, so the row can be chosen again with the
// same parameters.
Item cleanAllStoragesAndBackendUser(Item::Content content, Effect deleteUser, CleanupParameters parameters,
                                    tinglet::Tinglet tinglet) {
    return Item::action(std::move(content), true, [=] { return deleteUserThenClean(deleteUser, parameters, tinglet); });
}

// The rows run from the narrowest clean-up to the widest: one store each, then all local stores,
// then those together with the deletion of the user. They are built anew at each load from the
// captured values.
Item cleanStorage(Effect deleteUser, std::function<void()> clearCachedSetupResponse, CleanupParameters parameters,
                  tinglet::Tinglet tinglet) {
    return Item::menu(Item::Content::make("Clean Storage", "🧼"), [=] {
        return itemsNow([=] {
            return Items{
                Item::action(Item::Content::make("Cached Setup Response"), true,
                             [clearCachedSetupResponse] { return succeedingAfter(clearCachedSetupResponse); }),
                Item::action(Item::Content::make("KeyChain"), true, [] { return succeedingAfter(cleanKeychain); }),
                Item::action(Item::Content::make("User defaults"), true,
                             [suites = parameters.suiteNames] {
                                 // Binds the suite names, because succeedingAfter takes a step
                                 // without arguments. The inner closure has its own copy, so it
                                 // does not depend on the row's closure.
                                 return succeedingAfter([suites] { cleanUserDefaults(suites); });
                             }),
                Item::action(Item::Content::make("All storages (clean app)"), true,
                             [parameters, tinglet] { return cleaningAll(parameters, tinglet); }),
                cleanAllStoragesAndBackendUser(Item::Content::make("All storages + Vantor"), deleteUser, parameters,
                                               tinglet),
            };
        });
    });
}

}  // namespace vantor::SecretMenuRows
