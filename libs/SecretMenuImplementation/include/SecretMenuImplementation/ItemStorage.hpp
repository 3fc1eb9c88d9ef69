#pragma once
// The live developer menu's store of rows: the rows other libraries
// register for each access level, the built-in rows, and what the menu
// needs to draw itself. It carries out `registerItems` and
// `registerStandardItems` and builds the whole menu as a view each time the
// menu is shown or embedded.
//
// Threading: registration from any thread (the provider runs on the
// caller's thread before the lock is taken, so a provider may itself
// register); only the appends and the snapshot taken while building happen
// under `lock`, and no closure runs while it is held. Building the view,
// `dismissMenu` and the refresh run on the main thread. The closures handed
// to views hold the storage weakly and do nothing once it is gone.
#include <functional>
#include <memory>
#include <string>

#include "Brasko/OSCompatibleLock.hpp"
#include "SecretMenu/SecretMenu.hpp"
#include "SecretMenu/Views.hpp"
#include "SecretMenuImplementation/StandardItemsProvider.hpp"
#include "XBundle/XBundle.hpp"

namespace platform::app {
class Application;
}  // namespace platform::app

namespace secretmenu {

/// The staff level's switch of the floating button.
inline constexpr const char* pinRowTitle = "Pin SecretMenu";

class ItemStorage final : public std::enable_shared_from_this<ItemStorage> {
public:
    ItemStorage(Items registeredUniversalItems, Items registeredWrenletItems, StandardItemsProvider standardItems,
                std::shared_ptr<ForceViewUpdater> forceUpdater, std::shared_ptr<xbundle::XBundle> xBundle,
                std::string appName, std::function<AccessLevel()> accessLevelProvider,
                std::shared_ptr<platform::app::Application> application, std::function<void()> trackOpened);

    Items registeredUniversalItems;
    Items registeredWrenletItems;
    StandardItemsProvider standardItems;
    const std::shared_ptr<ForceViewUpdater> forceUpdater;
    const std::shared_ptr<xbundle::XBundle> xBundle;
    const std::string appName;
    const std::function<AccessLevel()> accessLevelProvider;
    brasko::OSCompatibleLock lock;
    const std::shared_ptr<platform::app::Application> application;
    const std::function<void()> trackOpened;

    void registerItems(AccessLevel level, const std::function<Items()>& provider);
    void registerStandardItems(const std::function<std::vector<StandardItem>()>& provider);
    /// The whole menu for the current access level, from what is stored now.
    platform::swiftui::AnyView swiftUIView();

    /// "<short version> - <bundle version> - <name>", leaving out what is absent.
    std::string title() const;

    /// Rows sorted by title: canonical scalar order, case-sensitive, stable;
    /// rows without a title (declarative rows) last, in their order.
    static Items sortedByTitle(Items items);

private:
    /// Makes the open pages reload, on a later main turn.
    static void requestRefresh(const std::weak_ptr<ItemStorage>& storage);
    /// Dismisses what the key window's top-most controller presents.
    static void dismissMenu(const std::weak_ptr<ItemStorage>& storage);
    static Item pinItem();
};

}  // namespace secretmenu
