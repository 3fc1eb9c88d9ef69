#include <gtest/gtest.h>

#include "SecretMenuImplementation/StandardItemsProvider.hpp"
#include "platform/net/HttpTransport.hpp"
#include "platform/testing/World.hpp"
#include "platform/uikit/AlertController.hpp"
#include "platform/uikit/Pasteboard.hpp"
#include "platform/uikit/ViewController.hpp"
#include "platform/uikit/Window.hpp"
#include "platform/uikit/testing/ScreenTest.hpp"

namespace secretmenu {
namespace {

using platform::ui::test::byId;

std::vector<std::string> rowTitles(const Items& items) {
    std::vector<std::string> titles;
    for (const auto& item : items) titles.push_back(item.content() ? item.content()->title() : "<view>");
    return titles;
}

porterly::PorterlyWitness identifiers(std::vector<porterly::Id> ids) {
    porterly::PorterlyWitness witness;
    witness._allIDs = [ids] {
        std::map<std::string, porterly::Id> all;
        for (const auto& id : ids) all[id.name] = id;
        return all;
    };
    return witness;
}

StandardItemsProvider providerWith(std::vector<porterly::Id> ids, std::function<void(const std::string&)> share = {}) {
    return StandardItemsProvider{{identifiers(std::move(ids)), std::move(share), {}},
                                 {},
                                 {NetworkInspectorWitness::noop()},
                                 {tinglet::Tinglet::noop()}};
}

const std::vector<porterly::Id> kDeviceIDs{
    {porterly::Id::CreationType::readFromFile, "keychain_id", "K-1", "Keychain ID"},
    {porterly::Id::CreationType::notApplicable, "IDFA", "A-2", "IDFA"},
    {porterly::Id::CreationType::notApplicable, "identifier_for_vendor", "V-3", "Identifier for vendor"},
    {porterly::Id::CreationType::notApplicable, "adjust_id", "J-4", "adjust"},
    {porterly::Id::CreationType::notApplicable, "firebase_app_id", "F-5", "firebase"},
    {porterly::Id::CreationType::notApplicable, "zeta", "Z-6", "Another"},
};

TEST(IdentifierItems, EachLevelListsItsIdentifiersUnderItsLabels) {
    auto provider = providerWith(kDeviceIDs);
    provider.add({StandardItem::id(AccessLevel::wrenlet, "Staff only", [] { return std::optional<std::string>("S"); }),
                  StandardItem::id(AccessLevel::regular, "Everyone", [] { return std::optional<std::string>("E"); }),
                  StandardItem::id(AccessLevel::regular, "Missing", [] { return std::optional<std::string>(); })});
    EXPECT_EQ(provider.ids.collect(AccessLevel::regular),
              (std::vector<ID>{{"IDFA", "A-2"}, {"Identifier for vendor", "V-3"}, {"User ID", "K-1"}, {"Everyone", "E"}}));
    EXPECT_EQ(provider.ids.collect(AccessLevel::wrenlet),
              (std::vector<ID>{{"IDFA", "A-2"},
                               {"Adjust ID", "J-4"},
                               {"Firebase App ID", "F-5"},
                               {"Identifier for vendor", "V-3"},
                               {"Keychain ID", "K-1"},
                               {"Another", "Z-6"},
                               {"Everyone", "E"},
                               {"Staff only", "S"}}));
}

TEST(IdentifierItems, RowsAreSortedByLabelWithAllIDsLastAndAlertsCopyTheLines) {
    platform::test::World world;
    std::vector<std::string> shared;
    auto provider = providerWith({kDeviceIDs[0], kDeviceIDs[5]}, [&](const std::string& text) { shared.push_back(text); });
    provider.add({StandardItem::id(AccessLevel::regular, "Zz", [] { return std::optional<std::string>("last"); })});
    Item row = provider.idsItem(AccessLevel::wrenlet);
    EXPECT_EQ(row.content()->displayTitle(), "🆔 IDs");
    Items rows = world.run(row.as<Item::Menu>()->items());
    EXPECT_EQ(rowTitles(rows), (std::vector<std::string>{"Another", "Keychain ID", "Zz", "All IDs"}));

    auto one = world.run(rows[0].as<Item::Action>()->action());
    ASSERT_TRUE(one);
    EXPECT_EQ(one->title, "Another");
    EXPECT_EQ(one->message, "Z-6");
    ASSERT_EQ(one->actions.size(), 3u);
    EXPECT_EQ(one->actions[0].title, "Copy to clipboard");
    EXPECT_EQ(one->actions[1].title, "Share to app");
    EXPECT_EQ(one->actions[2].title, "Cancel");
    EXPECT_EQ(one->actions[2].style, platform::ui::AlertActionStyle::cancel);

    auto all = world.run(rows[3].as<Item::Action>()->action());
    ASSERT_TRUE(all);
    EXPECT_EQ(all->title, "Keychain ID\nAnother\nZz") << "collection order, not sorted";
    EXPECT_EQ(all->message, std::nullopt);
    auto controller = platform::ui::AlertController::make("", std::nullopt, platform::ui::AlertControllerStyle::alert);
    all->actions[0].handler(*controller);
    EXPECT_EQ(platform::ui::Pasteboard::general().string(), "Keychain ID: K-1\nAnother: Z-6\nZz: last");
    all->actions[1].handler(*controller);
    EXPECT_EQ(shared, std::vector<std::string>{"Keychain ID: K-1\nAnother: Z-6\nZz: last"});

    EXPECT_EQ(identifierAlert({}, {}).message, "") << "an empty list still has an (empty) message";
}

TEST(NetworkInspectorItem, TheSwitchFlipsRecordingWhateverItIsToldAndOpenFollowsIt) {
    platform::test::World world;
    bool recording = false;
    std::vector<std::string> calls;
    NetworkInspectorWitness witness{[&] { calls.push_back("start"), recording = true; },
                                    [&] { calls.push_back("stop"), recording = false; },
                                    [&] { calls.push_back("show"); }, [&] { return recording; }};
    Item row = StandardItemsProvider::NetworkInspector{witness}.item();
    EXPECT_EQ(row.content()->displayTitle(), "🕵️ Network Inspector");
    EXPECT_EQ(row.content()->subtitle(), "Network requests can be slowed down when this is enabled");
    Items rows = world.run(row.as<Item::Menu>()->items());
    EXPECT_EQ(rowTitles(rows), (std::vector<std::string>{"Inspector Status", "Open Inspector"}));
    EXPECT_FALSE(rows[1].as<Item::Action>()->isEnabled);
    EXPECT_EQ(world.run(rows[0].as<Item::Toggle>()->onSelect(false)), std::nullopt);
    EXPECT_TRUE(recording) << "the value passed is ignored";
    EXPECT_TRUE(rows[0].as<Item::Toggle>()->isToggled());
    rows = world.run(row.as<Item::Menu>()->items());
    EXPECT_TRUE(rows[1].as<Item::Action>()->isEnabled);
    world.run(rows[1].as<Item::Action>()->action());
    world.run(rows[0].as<Item::Toggle>()->onSelect(true));
    EXPECT_EQ(calls, (std::vector<std::string>{"start", "show", "stop"}));

    Items noop = world.run(StandardItemsProvider::NetworkInspector{NetworkInspectorWitness::noop()}.item().as<Item::Menu>()->items());
    EXPECT_FALSE(noop[1].as<Item::Action>()->isEnabled);
}

TEST(StateExplorer, ListsEachSliceInOrderFetchedOncePerPageLoad) {
    platform::test::World world;
    auto provider = providerWith({});
    int fetches = 0;
    provider.add({StandardItem::state("Backend", [&] { return ExploredValue(++fetches); }),
                  StandardItem::state("Backend", [] { return ExploredValue(std::string("second")); })});
    Item row = provider.stateExplorer.item();
    EXPECT_EQ(row.content()->displayTitle(), "🔎 State Explorer");
    EXPECT_EQ(row.content()->subtitle(), std::nullopt);
    provider.add({StandardItem::state("Late", [] { return ExploredValue(0); })});
    EXPECT_EQ(fetches, 0) << "building the row fetches nothing";

    const auto* page = row.as<Item::Menu>();
    ASSERT_NE(page, nullptr);
    Items first = world.run(page->items());
    EXPECT_EQ(rowTitles(first), (std::vector<std::string>{"Backend", "Backend"})) << "a later slice waits for the next build";
    EXPECT_EQ(fetches, 1);
    EXPECT_EQ(*first[0].as<Item::Explored>()->value.as<int>(), 1);
    Items second = world.run(page->items());
    EXPECT_EQ(fetches, 2);
    EXPECT_EQ(*second[0].as<Item::Explored>()->value.as<int>(), 2);
    EXPECT_NE(first[0].content()->id, second[0].content()->id);

    EXPECT_EQ(rowTitles(world.run(StandardItemsProvider{}.stateExplorer.item().as<Item::Menu>()->items())),
              std::vector<std::string>{});
    EXPECT_EQ(rowTitles(world.run(StandardItemsProvider{}.idsItem(AccessLevel::wrenlet).as<Item::Menu>()->items())),
              std::vector<std::string>{"All IDs"})
        << "a default provider has no identifiers client";
    EXPECT_EQ(rowTitles(provider.wrenletItems()),
              (std::vector<std::string>{"State Explorer", "Network Inspector", "Tinglet"}));
}

class InspectorShake : public platform::ui::test::ScreenTest {};

TEST_F(InspectorShake, AShakeOpensTheInspectorOnlyInShakeModeWhileRecording) {
    auto window = show(std::make_shared<platform::ui::ViewController>());
    auto& inspector = HTTPTrafficInspector::shared();
    EXPECT_EQ(inspector.gestureMode(), HTTPTrafficInspector::GestureMode::shake);
    inspector.deviceShaken();
    ui.settle();
    EXPECT_FALSE(inspector.isShown()) << "nothing to show before recording";

    inspector.start();
    inspector.deviceShaken();
    ui.settle();
    EXPECT_TRUE(inspector.isShown());
    EXPECT_TRUE(ui.exists(byId("networkInspector.screen"))) << ui.screen();
    inspector.deviceShaken();  // already open: not opened a second time
    ui.settle();
    EXPECT_EQ(ui.findAll(byId("networkInspector.screen")).size(), 1u);
    window->rootViewController()->dismiss(false);
    ui.settle();
    EXPECT_FALSE(inspector.isShown());

    NetworkInspectorWitness::live().start();  // the menu's start: custom gesture mode
    EXPECT_TRUE(inspector.isRecording());
    EXPECT_EQ(inspector.gestureMode(), HTTPTrafficInspector::GestureMode::custom);
    inspector.deviceShaken();
    ui.settle();
    EXPECT_FALSE(inspector.isShown());
    EXPECT_FALSE(ui.exists(byId("networkInspector.screen")));
    NetworkInspectorWitness::live().show();
    ui.settle();
    EXPECT_TRUE(inspector.isShown());
    NetworkInspectorWitness::live().stop();
    EXPECT_FALSE(NetworkInspectorWitness::live().isStarted());
}

/// Hands one finished request to every installed transport interceptor.
void deliver(const std::string& address, std::optional<int> status = 200,
             std::optional<platform::Error> error = std::nullopt) {
    platform::URLRequest request(platform::URL::make(address));
    platform::net::TransportResult result;
    if (status) result.response = platform::net::HTTPURLResponse(*request.url(), *status, {});
    result.error = std::move(error);
    for (const auto& interceptor : platform::net::interceptors()) interceptor->didReceive(request, result);
}

TEST(HTTPTrafficInspector, KeepsRecentRequestsOnlyWhileRecordingWithoutSecretsInAddresses) {
    platform::test::World world;
    auto& inspector = HTTPTrafficInspector::shared();
    deliver("https://api.example.com/before");
    inspector.start();
    const struct {
        std::string sent;
        std::string kept;
    } cases[] = {
        {"https://api.example.com/v1/users?token=s3cret#frag", "https://api.example.com/v1/users"},
        {"https://alice:hunter2@api.example.com:8443/login", "https://api.example.com:8443/login"},
        {"https://api.example.com/plain", "https://api.example.com/plain"},
    };
    for (const auto& c : cases) deliver(c.sent);
    inspector.stop();
    deliver("https://api.example.com/after");

    auto entries = inspector.entries();
    ASSERT_EQ(entries.size(), std::size(cases)) << "only what arrives while recording is kept";
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].url, cases[i].kept);
        EXPECT_EQ(entries[i].statusCode, 200);
        EXPECT_EQ(entries[i].method, "GET");
    }

    inspector.start();
    for (std::size_t i = 0; i <= HTTPTrafficInspector::maxEntries; ++i)
        deliver("https://api.example.com/n" + std::to_string(i));
    entries = inspector.entries();
    ASSERT_EQ(entries.size(), HTTPTrafficInspector::maxEntries);
    EXPECT_EQ(entries.front().url, "https://api.example.com/n1")
        << "the oldest requests are dropped first";
    EXPECT_EQ(entries.back().url,
              "https://api.example.com/n" + std::to_string(HTTPTrafficInspector::maxEntries));
}

TEST(HTTPTrafficInspector, KeepsAFailureTextWithoutTheSecretsOfTheAddressesItNames) {
    platform::test::World world;
    auto& inspector = HTTPTrafficInspector::shared();
    inspector.start();
    const struct {
        std::string text;
        std::string kept;
    } cases[] = {
        {"Could not connect to the server.", "Could not connect to the server."},
        {"Failed to open https://alice:hunter2@api.example.com:8443/v1/login?token=s3cret#top (timed out)",
         "Failed to open https://api.example.com:8443/v1/login (timed out)"},
        {"redirect from 'http://a.example/x?k=1' to \"https://u:p@b.example/y\"",
         "redirect from 'http://a.example/x' to \"https://b.example/y\""},
        {"bad scheme ://host?q=1 and ftp://me:pw@files.example/", "bad scheme ://host?q=1 and ftp://files.example/"},
    };
    for (const auto& c : cases) {
        deliver("https://api.example.com/fail", std::nullopt,
                platform::Error("NSURLErrorDomain", -1004,
                                {{std::string(platform::NSLocalizedDescriptionKey), platform::JSONNode(c.text)}}));
    }
    const auto entries = inspector.entries();
    ASSERT_EQ(entries.size(), std::size(cases));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].error, cases[i].kept);
        EXPECT_EQ(entries[i].statusCode, std::nullopt);
    }
}

}  // namespace
}  // namespace secretmenu
