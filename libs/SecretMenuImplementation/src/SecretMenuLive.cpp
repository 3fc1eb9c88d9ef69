/*
 * Builds the whole menu from its parts and returns the handle through which callers register rows,
 * present it or embed its view. The storage exists at once, so registration works straight away,
 * while the observer, its gestures and the shared manager are made in a later turn of the main
 * queue. The closures share one storage, so rows registered through the handle belong to the same
 * menu that the gestures open.
 */
#include "SecretMenuImplementation/SecretMenuLive.hpp"

#include <mutex>

#include "SecretMenuImplementation/ItemStorage.hpp"
#include "SecretMenuImplementation/Presentation.hpp"
#include "platform/concurrency/DispatchQueue.hpp"

namespace secretmenu {

std::string accessLevelName(AccessLevel level) { return level == AccessLevel::regular ? "regular" : "wrenlet"; }

namespace {

Item bundleRow(std::shared_ptr<xbundle::XBundle> xBundle) {
    // The closure shares ownership of the bundle and reads its environment when the page is built,
    // not when the row is.
    return Item::menu(Item::Content::make("XBundle", "📦"), [xBundle]() -> platform::Task<Items> {
        co_return Items{Item::text(Item::Content::make("bundleMobileProvisionType", std::nullopt,
                                                       std::string(xbundle::XBundle::rawValue(xBundle->environment()))))};
    });
}

void presentShareController(const std::string& text) {
    // The text is copied into the block because the caller's string may be gone by the time it
    // runs. Without a manager nothing is shared.
    platform::DispatchQueue::main().async([text] {
        if (auto manager = SecretMenuPresentationManager::shared()) manager->activationObserver->presentShareSheet(text);
    });
}

}  // namespace

SecretMenu live(std::function<AccessLevel()> accessLevelProvider, SecretMenu::ActivationStrategy activationStrategy,
                std::shared_ptr<platform::app::Application> application, std::string appName,
                porterly::PorterlyWitness porterly, std::shared_ptr<xbundle::XBundle> xBundle,
                const tinglet::Tinglet& tinglet) {
    // Events sent through the scoped client gain the leading category, so {"opened"} arrives as
    // {"secret_menu", "opened"}.
    const tinglet::Tinglet scoped = tinglet.pullback(std::vector<std::string>{"secret_menu"});
    auto trackOpened = [scoped, accessLevelProvider] {
        // The level is asked each time this runs, since it can change; without a provider it
        // counts as regular.
        const AccessLevel level = accessLevelProvider ? accessLevelProvider() : AccessLevel::regular;
        scoped.track(tinglet::DebugEvent(tinglet::DebugEvent::Severity::info, {"opened"}, std::nullopt, std::nullopt,
                                         {{"access_level", brasko::JSONValue::string(accessLevelName(level))}}),
                     tinglet::CallSite::current());
    };
    StandardItemsProvider standard{StandardItemsProvider::IDs{std::move(porterly), presentShareController, {}},
                                   StandardItemsProvider::StateExplorer{},
                                   StandardItemsProvider::NetworkInspector{NetworkInspectorWitness::live()},
                                   StandardItemsProvider::TingletItems{scoped}};
    // The staff pages start with the bundle's row (none without a bundle).
    Items wrenletItems;
    if (xBundle) wrenletItems.push_back(bundleRow(xBundle));
    auto storage = std::make_shared<ItemStorage>(Items{}, std::move(wrenletItems), std::move(standard),
                                                 std::make_shared<ForceViewUpdater>(), xBundle, std::move(appName),
                                                 accessLevelProvider, application, trackOpened);
    // Until this block runs there is no manager from this call, and present does nothing if none
    // was set before.
    platform::DispatchQueue::main().async([storage, activationStrategy, application] {
        auto observer = std::make_shared<SecretMenuActivationObserver>([storage] { return storage->swiftUIView(); },
                                                                       activationStrategy, application);
        // The observer must already be in a shared_ptr here, because its recognizers take weak
        // references to it.
        observer->installGestures();
        SecretMenuPresentationManager::setShared(SecretMenuPresentationManager::make(observer));
    });
    return SecretMenu(
        [storage](AccessLevel level, std::function<Items()> provider) { storage->registerItems(level, provider); },
        [storage](std::function<std::vector<StandardItem>()> provider) { storage->registerStandardItems(provider); },
        [] {
            if (auto manager = SecretMenuPresentationManager::shared()) manager->activationObserver->presentMenu();
        },
        [storage] { return storage->swiftUIView(); });
}

}  // namespace secretmenu
