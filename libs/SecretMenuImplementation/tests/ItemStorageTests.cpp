/*
 * Checks the storage behind the menu: registration, sorting, the title, and what an open view does
 * after its storage is gone. The last case shows the view in a window and taps through it, while
 * the others call the storage directly and compare results. makeStorage gives each case a fresh
 * storage with no registered rows and with no-op helpers, so what is counted comes from the case
 * itself.
 */
#include <gtest/gtest.h>

#include <thread>

#include "SecretMenuImplementation/ItemStorage.hpp"
#include "platform/app/Application.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/swiftui/HostingController.hpp"
#include "platform/uikit/Window.hpp"
#include "platform/uikit/testing/ScreenTest.hpp"

namespace secretmenu {
namespace {

using platform::ui::test::byText;

// Passing nullopt leaves the key out of the info dictionary, which is how a case gets a title with
// missing parts.
std::shared_ptr<ItemStorage> makeStorage(std::optional<std::string> shortVersion = "1.0",
                                         std::optional<std::string> bundleVersion = "7") {
    auto bundle = std::make_shared<xbundle::XBundle>(platform::Bundle::main());
    platform::PropertyList::Dictionary info;
    if (shortVersion) info["CFBundleShortVersionString"] = *shortVersion;
    if (bundleVersion) info["CFBundleVersion"] = *bundleVersion;
    bundle->setInfoDictionary(info);
    porterly::PorterlyWitness ids;
    ids._allIDs = [] { return std::map<std::string, porterly::Id>{}; };
    StandardItemsProvider standard{{ids, {}, {}}, {}, {NetworkInspectorWitness::noop()}, {tinglet::Tinglet::noop()}};
    return std::make_shared<ItemStorage>(Items{}, Items{}, standard, std::make_shared<ForceViewUpdater>(), bundle,
                                         "Quorvo", [] { return AccessLevel::regular; },
                                         platform::app::Application::shared(), [] {});
}

std::vector<std::string> titles(const Items& items) {
    std::vector<std::string> out;
    // A declarative row has no content and so no title; the marker makes its place visible in the
    // comparison.
    for (const auto& item : items) out.push_back(item.content() ? item.content()->title() : "<view>");
    return out;
}

Item row(std::string title) { return Item::text(Item::Content::make(std::move(title))); }

TEST(ItemStorage, ProvidersRunOnceOutsideTheLockSoTheyMayRegisterThemselves) {
    platform::test::World world;
    auto storage = makeStorage();
    int calls = 0;
    // The provider registers again while its own registration is still running. If the storage
    // held a plain mutex during the call, the nested registrations would block on it.
    storage->registerItems(AccessLevel::regular, [&] {
        ++calls;
        storage->registerItems(AccessLevel::wrenlet, [] { return Items{row("inner")}; });
        storage->registerStandardItems([] { return std::vector<StandardItem>{StandardItem::state("s", [] { return ExploredValue(1); })}; });
        return Items{row("outer"), row("second")};
    });
    // A later registration must not run the earlier provider again, so calls stays at 1.
    storage->registerItems(AccessLevel::regular, [] { return Items{}; });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(titles(storage->registeredUniversalItems), (std::vector<std::string>{"outer", "second"}));
    EXPECT_EQ(titles(storage->registeredWrenletItems), std::vector<std::string>{"inner"});
    EXPECT_EQ(storage->standardItems.stateExplorer.stateSlices.size(), 1u);
}

TEST(ItemStorage, RegistrationsFromEightThreadsAreAllKept) {
    platform::test::World world;
    auto storage = makeStorage();
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([storage, t] {
            for (int i = 0; i < 50; ++i) {
                // Odd threads register staff rows and even ones regular rows: 4 threads x 50
                // rounds x 2 rows gives 400 in each list. Each round also adds one identifier, and
                // 8 x 50 is 400 again.
                storage->registerItems(t % 2 ? AccessLevel::wrenlet : AccessLevel::regular,
                                       [] { return Items{row("x"), row("y")}; });
                storage->registerStandardItems([] {
                    return std::vector<StandardItem>{StandardItem::id(AccessLevel::regular, "n", [] { return std::nullopt; })};
                });
            }
        });
    }
    for (auto& thread : threads) thread.join();
    std::lock_guard guard(storage->lock);
    EXPECT_EQ(storage->registeredUniversalItems.size(), 400u);
    EXPECT_EQ(storage->registeredWrenletItems.size(), 400u);
    EXPECT_EQ(storage->standardItems.ids.extraIDs.size(), 400u);
}

TEST(ItemStorage, RowsSortByCanonicalScalarsStablyWithDeclarativeRowsLast) {
    platform::test::World world;
    Item declarative = Item::swiftUI([] { return platform::swiftui::AnyView(); });
    const std::string composed = "\xC3\xA9";     // é
    const std::string decomposed = "e\xCC\x81";  // e + combining acute
    // Capitals come first, as 'A' is 0x41 and 'a' is 0x61. The two spellings of é are canonically
    // equal, so they keep their input order, decomposed before composed, and follow b because both
    // begin with e. The declarative row goes in first and must come out last.
    Items sorted = ItemStorage::sortedByTitle(
        {declarative, row("b"), row(decomposed), row("a"), row("B"), row(composed), row("A"), row("a")});
    EXPECT_EQ(titles(sorted), (std::vector<std::string>{"A", "B", "a", "a", "b", decomposed, composed, "<view>"}));
}

TEST(ItemStorage, TheTitleLeavesOutWhatIsMissing) {
    platform::test::World world;
    struct Case {
        std::optional<std::string> shortVersion, bundleVersion;
        std::string title;
    };
    // A missing part takes its separator with it: without a short version the title is "7 -
    // Quorvo", with no dash in front.
    for (const auto& c : std::vector<Case>{{"1.0", "7", "1.0 - 7 - Quorvo"},
                                           {std::nullopt, "7", "7 - Quorvo"},
                                           {"1.0", std::nullopt, "1.0 - Quorvo"},
                                           {std::nullopt, std::nullopt, "Quorvo"}})
        EXPECT_EQ(makeStorage(c.shortVersion, c.bundleVersion)->title(), c.title);
}

class ReleasedStorage : public platform::ui::test::ScreenTest {};

TEST_F(ReleasedStorage, ItsViewNeitherDismissesNorRefreshesOnceTheStorageIsGone) {
    auto storage = makeStorage();
    int actions = 0;
    storage->registerItems(AccessLevel::regular, [&] {
        return Items{Item::action(Item::Content::make("Act"), true, [&]() -> AlertResult {
            ++actions;
            co_return std::nullopt;
        })};
    });
    // The test keeps the updater itself, so refreshes can still be counted after the storage is
    // gone.
    auto updater = storage->forceUpdater;
    int refreshes = 0;
    auto token = updater->objectWillChange.subscribe([&] { ++refreshes; });
    auto root = std::make_shared<platform::ui::ViewController>();
    auto window = show(root);
    auto menu = std::make_shared<platform::swiftui::HostingController>(storage->swiftUIView());
    root->present(menu, false);
    ui.settle();
    ui.tap(byText("Act"));
    ui.settle();
    EXPECT_EQ(actions, 1);
    EXPECT_EQ(refreshes, 1) << "while the storage lives, an action refreshes the menu";

    // The open view must not own the storage, or this would not release it. The row still runs its
    // action, so actions reaches 2, but the refresh and the dismissal no longer have a storage to
    // go through.
    storage.reset();
    ui.tap(byText("Act"));
    ui.settle();
    EXPECT_EQ(actions, 2);
    EXPECT_EQ(refreshes, 1);
    ui.tap(byText("Cancel"));
    ui.settle();
    EXPECT_EQ(root->presentedViewController(), menu) << "nothing dismissed";
}

}  // namespace
}  // namespace secretmenu
