/*
 * Builds the parameters of a live client that talks to a sandbox backend in tests.
 * sandboxLiveParameters() starts a new identifiers manager on each call and combines it with fixed
 * values, an app bundle and a silent tinglet. The result is a plain value that the caller can
 * adjust before creating the client.
 */
#include "Vantor/testing/SandboxBackend.hpp"

#include <filesystem>

#include "Storages/KVStorage.hpp"
#include "Storages/SecretsStorage.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/URL.hpp"
#include "platform/foundation/UserDefaults.hpp"

namespace vantor::test {

std::shared_ptr<xbundle::XBundle> sandboxAppBundle() {
    // The path need not exist: the identifier and versions come from the dictionary passed beside
    // it.
    return std::make_shared<xbundle::XBundle>(std::make_shared<platform::Bundle>(
        std::filesystem::path("/nonexistent/App.app"),
        platform::PropertyList::Dictionary{{"CFBundleIdentifier", "com.quorvo.app"},
                                           {"CFBundleShortVersionString", "1.2.3"},
                                           {"CFBundleVersion", "42"}}));
}

std::shared_ptr<porterly::Manager> startedIdentifiers() {
    auto manager = std::make_shared<porterly::Manager>();
    // The storages are the standard user defaults and a named secrets storage, so separate
    // managers work on the same underlying stores, not on isolated ones.
    manager->start(porterly::PorterlyDependencies(
        sandboxAppBundle(), std::make_shared<storages::KVStorage>(platform::UserDefaults::standard()),
        std::make_shared<storages::SecretsStorage>("com.quorvo.app"), porterly::IDFAProvider::live(),
        porterly::IdentifierForVendorProvider::live(), porterly::FileManagerFacade::live()));
    return manager;
}

LiveParameters sandboxLiveParameters(const std::string& baseURL, std::shared_ptr<nimbl::NimblManager> nimbl) {
    // The base URL is dereferenced straight after parsing, so it must be a valid URL. Designated
    // initialisers have to follow the declaration order of the fields. The bundle here is a
    // different instance from the one given to the identifiers manager, with equal contents.
    return LiveParameters{
        .adjustID = [] { return std::string("adid-1"); },
        .backendEndpoint = BackendEndpoint{*platform::URL::make(baseURL), std::nullopt, std::nullopt},
        .backendQuilletKey = sandboxSigningKey,
        .zntID = "znt-app",
        .porterly = startedIdentifiers(),
        .cleanupParameters = {},
        .maxDownloadSettingsRetryCount = 1,
        .persistenceKey = sandboxPersistenceKey,
        .nimbl = std::move(nimbl),
        .xBundle = sandboxAppBundle(),
        .secretMenu = {},
        .tinglet = tinglet::Tinglet::noop(),
        .wrenletSimulatorsSecret = std::nullopt,
        .storageDirectoryName = "vantor",
    };
}

}  // namespace vantor::test
