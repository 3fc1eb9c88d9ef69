/*
 * Keeps the registered rows and assembles the menu's view from them, the built-in rows and the
 * current access level. Registration changes the lists under a lock; building copies them under
 * the same lock and does the rest of its work on the copies. The closures handed to the view hold
 * the storage weakly, so a refresh or a dismissal after the storage has gone does nothing.
 */
#include "SecretMenuImplementation/ItemStorage.hpp"

#include <algorithm>
#include <mutex>

#include "SecretMenuImplementation/KeyWindow.hpp"
#include "SecretMenuImplementation/Presentation.hpp"
#include "platform/concurrency/DispatchQueue.hpp"
#include "platform/concurrency/MainActor.hpp"
#include "platform/foundation/StringExtensions.hpp"
#include "platform/swiftui/Views.hpp"
#include "platform/uikit/ViewController.hpp"

namespace secretmenu {

ItemStorage::ItemStorage(Items registeredUniversalItems, Items registeredWrenletItems,
                         StandardItemsProvider standardItems, std::shared_ptr<ForceViewUpdater> forceUpdater,
                         std::shared_ptr<xbundle::XBundle> xBundle, std::string appName,
                         std::function<AccessLevel()> accessLevelProvider,
                         std::shared_ptr<platform::app::Application> application, std::function<void()> trackOpened)
    : registeredUniversalItems(std::move(registeredUniversalItems)),
      registeredWrenletItems(std::move(registeredWrenletItems)), standardItems(std::move(standardItems)),
      forceUpdater(std::move(forceUpdater)), xBundle(std::move(xBundle)), appName(std::move(appName)),
      accessLevelProvider(std::move(accessLevelProvider)), application(std::move(application)),
      trackOpened(std::move(trackOpened)) {}

void ItemStorage::registerItems(AccessLevel level, const std::function<Items()>& provider) {
    // The provider runs before the lock is taken, so it may take its time or register further rows
    // itself without meeting a held lock. A missing provider adds nothing.
    Items items = provider ? provider() : Items{};
    std::lock_guard guard(lock);
    Items& list = level == AccessLevel::regular ? registeredUniversalItems : registeredWrenletItems;
    list.insert(list.end(), std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
}

void ItemStorage::registerStandardItems(const std::function<std::vector<StandardItem>()>& provider) {
    std::vector<StandardItem> items = provider ? provider() : std::vector<StandardItem>{};
    std::lock_guard guard(lock);
    standardItems.add(items);
}

// Joins the parts that exist: "2.1", "345" and "Quorvo" give "2.1 - 345 - Quorvo", and without a
// bundle only the app name remains.
std::string ItemStorage::title() const {
    std::string text;
    for (const auto& part : {xBundle ? xBundle->shortVersion() : std::nullopt,
                             xBundle ? xBundle->bundleVersion() : std::nullopt, std::optional<std::string>(appName)}) {
        if (!part) continue;
        if (!text.empty()) text += " - ";
        text += *part;
    }
    return text;
}

Items ItemStorage::sortedByTitle(Items items) {
    struct Keyed {
        std::optional<std::string> title;
        Item item;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(items.size());
    for (auto& item : items) {
        const Item::Content* content = item.content();
        // Braced initialisers are evaluated left to right, so the title is copied out before the
        // item is moved.
        keyed.push_back({content ? std::optional(content->title()) : std::nullopt, std::move(item)});
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        // Rows without a title go after all titled ones. Two untitled rows compare as equal, which
        // keeps the ordering valid for the sort and leaves them in their original order.
        if (!a.title || !b.title) return a.title.has_value() && !b.title.has_value();
        return platform::compareCanonically(*a.title, *b.title) < 0;
    });
    Items sorted;
    sorted.reserve(keyed.size());
    for (auto& entry : keyed) sorted.push_back(std::move(entry.item));
    return sorted;
}

// Sends the change on the main queue, so a row's hook may call this from another thread. The
// notice is dropped if the storage has gone by the time it runs.
void ItemStorage::requestRefresh(const std::weak_ptr<ItemStorage>& storage) {
    platform::DispatchQueue::main().async([storage] {
        if (auto self = storage.lock()) self->forceUpdater->objectWillChange.send();
    });
}

void ItemStorage::dismissMenu(const std::weak_ptr<ItemStorage>& storage) {
    auto self = storage.lock();
    if (!self || !self->application) return;
    if (platform::ui::ViewController* top = topViewController(*self->application)) top->dismiss(true);
}

namespace {

AlertResult pinFab(std::shared_ptr<SecretMenuPresentationManager> manager, bool pinned) {
    // The manager is touched only after the hop to the main actor, since the toggle's action may
    // start elsewhere.
    co_await platform::MainActor::hop();
    if (manager) manager->setFabPinned(pinned);
    co_return std::nullopt;
}

}  // namespace

// The manager is looked up once, when the row is built. If there is none, the switch reads as off
// and flipping it changes nothing.
Item ItemStorage::pinItem() {
    auto manager = SecretMenuPresentationManager::shared();
    return Item::toggle(Item::Content::make(pinRowTitle, "📌"), true,
                        [manager] { return manager ? manager->isFabPinned : false; },
                        [manager](bool pinned) { return pinFab(manager, pinned); });
}

platform::swiftui::AnyView ItemStorage::swiftUIView() {
    // Without a provider the level is regular, so staff rows are not shown by default.
    const AccessLevel level = accessLevelProvider ? accessLevelProvider() : AccessLevel::regular;
    Items universal, wrenlet;
    std::optional<StandardItemsProvider> standard;
    {
        // Only the copying happens under the lock. Building the identifiers row below calls
        // registered fetchers, which must not run while it is held.
        std::lock_guard guard(lock);
        universal = registeredUniversalItems;
        wrenlet = registeredWrenletItems;
        standard.emplace(standardItems);
    }
    std::weak_ptr<ItemStorage> weak = weak_from_this();
    const std::function<void()> refresh = [weak] { requestRefresh(weak); };

    // The identifiers row joins the universal rows before sorting, so its place depends on its
    // title and not on being added first.
    Items universalList{standard->idsItem(level)};
    universalList.insert(universalList.end(), universal.begin(), universal.end());
    Items staffList;
    std::optional<Item> pin;
    // For other levels the staff list stays empty and there is no pin row. The pin row is passed
    // to the view separately and takes no part in the sorting.
    if (level == AccessLevel::wrenlet) {
        staffList = standard->wrenletItems();
        staffList.insert(staffList.end(), wrenlet.begin(), wrenlet.end());
        pin = pinItem().addingRefreshHook(refresh);
    }
    universalList = addingRefreshHook(sortedByTitle(std::move(universalList)), refresh);
    staffList = addingRefreshHook(sortedByTitle(std::move(staffList)), refresh);

    SecretMenuView root{[weak] { dismissMenu(weak); }, std::move(pin), std::move(universalList), std::move(staffList),
                        title()};
    // The opening is reported when the view appears, not when it is built.
    return platform::swiftui::OnAppear{
        platform::swiftui::EnvironmentObject<ForceViewUpdater>{std::move(root), forceUpdater},
        [opened = trackOpened] {
            if (opened) opened();
        }};
}

}  // namespace secretmenu
