// The backend client's developer rows: registered by the live client, their
// actions run against the sandbox's makers' backend, the endpoint choice and
// the storage clean-up over the test world's container and keychain.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "LiveTestSupport.hpp"
#include "SecretMenu/Views.hpp"
#include "SecretMenuImplementation/StandardItemsProvider.hpp"
#include "Vantor/SecretMenuItems.hpp"
#include "platform/core/Fatal.hpp"
#include "platform/foundation/FileManager.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/security/SecConstants.hpp"
#include "platform/security/SecItem.hpp"
#include "platform/swiftui/HostingController.hpp"
#include "platform/swiftui/Views.hpp"
#include "platform/uikit/AlertController.hpp"
#include "platform/uikit/TextField.hpp"
#include "platform/uikit/UIDriver.hpp"
#include "platform/uikit/Window.hpp"

namespace vantor::test {
namespace {

using secretmenu::Alert;
using secretmenu::Item;
using secretmenu::Items;
namespace sec = platform::security;

/// What the live client registered with the menu.
struct Registered {
    // One entry for each provider handed to the menu, with the rows it returned at that moment.
    // row() reads the first entry.
    std::vector<std::pair<secretmenu::AccessLevel, Items>> items;
    std::vector<secretmenu::StandardItem> standard;
};

// Builds a menu that stores what it is given instead of showing it. Both closures share ownership
// of the record, so a test can still read it after the client has taken the menu. The last two
// arguments do nothing and return an empty view.
secretmenu::SecretMenu recordingMenu(std::shared_ptr<Registered> registered) {
    return secretmenu::SecretMenu(
        [registered](secretmenu::AccessLevel level, std::function<Items()> provider) {
            // Calling the provider here fixes the list of rows at registration. Opening a menu row
            // later still loads its items anew.
            registered->items.emplace_back(level, provider());
        },
        [registered](std::function<std::vector<secretmenu::StandardItem>()> provider) {
            // The provider returns its vector by value, so the elements can be moved out. The loop
            // keeps that temporary alive until it ends.
            for (auto& item : provider()) registered->standard.push_back(std::move(item));
        },
        [] {}, [] { return platform::swiftui::AnyView(); });
}

// The display title includes the leading emoji that title() leaves out. An item without content
// becomes "<view>", so it still counts and keeps its position in the comparison.
std::vector<std::string> titlesOf(const Items& items) {
    std::vector<std::string> titles;
    for (const auto& item : items) titles.push_back(item.content() ? item.content()->displayTitle() : "<view>");
    return titles;
}

// Runs the live client with a recording menu in its parameters. A test calls registeredClient()
// first, because that fills the record. It then finds a row, opens it if it is a menu and taps an
// action, while the world drives the asynchronous parts.
class SecretMenuItemsTest : public LiveClientTest {
protected:
    // The menu must be in the parameters before Client::live runs, because the rows are registered
    // while the client is being built.
    Client registeredClient() {
        auto parameters = this->parameters();
        parameters.secretMenu = recordingMenu(registered);
        return Client::live(parameters);
    }
    // Matches the plain title, so "Clean app" finds the row displayed as "🫧 Clean app". The
    // reference points into the record and holds as long as the record's vectors are not changed.
    // Without a registered client, at(0) throws.
    const Item& row(std::string_view title) {
        for (const auto& item : registered->items.at(0).second)
            if (item.content() && item.content()->title() == title) return item;
        throw std::runtime_error("no row " + std::string(title));
    }
    // The item must be a menu, since the result of as() is dereferenced unchecked. Each call loads
    // the list again, so ids from one load do not match those of the next.
    Items open(const Item& menu) { return world.run(menu.as<Item::Menu>()->items()); }
    // The result refers into the list passed in. A temporary list works within one expression, as
    // in tap(named(open(...), "...")), because it lives until that expression ends. Keeping the
    // reference any longer needs a named list.
    static const Item& named(const Items& items, std::string_view title) {
        for (const auto& item : items)
            if (item.content() && item.content()->title() == title) return item;
        throw std::runtime_error("no item " + std::string(title));
    }
    // Runs the action to its end and hands back the alert it asks for, if there is one. The item
    // must be an action.
    std::optional<Alert> tap(const Item& action) { return world.run(action.as<Item::Action>()->action()); }

    std::shared_ptr<Registered> registered = std::make_shared<Registered>();
};

TEST_F(SecretMenuItemsTest, TheLiveClientRegistersItsStaffRowsAndItsStandardItems) {
    const Client vantor = registeredClient();
    ASSERT_EQ(registered->items.size(), 1u);
    EXPECT_EQ(registered->items[0].first, secretmenu::AccessLevel::wrenlet);
    EXPECT_EQ(titlesOf(registered->items[0].second),
              (std::vector<std::string>{"🫧 Clean app", "🧼 Clean Storage", "🧪 Experiments", "🌏 Backend Endpoint"}));

    ASSERT_EQ(registered->standard.size(), 2u);
    // get_if gives null when the item holds another alternative, hence the assertion before its
    // use. The pointer leads into the record's vector and stays valid because nothing is added to
    // it later in this test.
    const auto* backendID = std::get_if<secretmenu::StandardItem::Id>(&registered->standard[0].value);
    ASSERT_NE(backendID, nullptr);
    EXPECT_EQ(backendID->accessLevel, secretmenu::AccessLevel::regular);
    EXPECT_EQ(backendID->name, "Backend ID");
    // id is a function that reads the cached response at each call. The same item therefore gives
    // nothing here, "ud-7" after the setup and nothing again once the cache has been cleared.
    EXPECT_EQ(backendID->id(), std::nullopt) << "no setup response cached yet";
    const auto* slice = std::get_if<secretmenu::StandardItem::State>(&registered->standard[1].value);
    ASSERT_NE(slice, nullptr);
    EXPECT_EQ(slice->name, "Vantor");
    EXPECT_EQ(slice->object().debugDescription(), "Explored(cachedSetupResponse: nil, backendEndpointOverride: nil)");

    world.run(vantor.setup());
    EXPECT_EQ(backendID->id(), std::optional<std::string>("ud-7"));
    // The endpoint row's choice shows in the next snapshot; clearing the cache keeps it.
    world.run(row("Backend Endpoint").as<Item::RadioGroup>()->onSelect("Custom"));
    // The alert returned for "Custom" is dropped, and the override is stored through the client
    // instead. That gives the snapshot below a known address to show.
    vantor.forceUpdateBackendEndpointOverride(platform::URL::make(sandbox->baseURL()));
    tap(named(open(row("Clean Storage")), "Cached Setup Response"));
    EXPECT_EQ(backendID->id(), std::nullopt);
    const auto children = slice->object().mirror().children;
    // An assertion rather than an expectation, because the lines below index both children.
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(children[0].label, std::optional<std::string>("cachedSetupResponse"));
    EXPECT_EQ(children[1].value.debugDescription(), "Optional(custom(" + sandbox->baseURL() + "))");
}

TEST_F(SecretMenuItemsTest, ExperimentsPagesListTheirRowsAndTheirActionsReachTheBackend) {
    // Set before the setup, so the first cached response already carries the experiment that the
    // actions below take away and bring back.
    sandbox->setSetting("makers.experiments", R"({"onboarding": 1})");
    const Client vantor = registeredClient();
    world.run(vantor.setup());

    const Items page = open(row("Experiments"));
    EXPECT_EQ(titlesOf(page), (std::vector<std::string>{"All Experiments", "Apply changes",
                                                         "Disable segmentation in all experiments", "<view>"}));
    // The first item of the page is itself a menu. It is kept by position here, and its id is
    // compared with a fresh load below.
    const Items all = open(page[0]);
    EXPECT_EQ(titlesOf(all), (std::vector<std::string>{"Apply changes", "Disable segmentation in all experiments",
                                                        "Enable segmentation", "<view>"}));
    EXPECT_NE(open(row("Experiments"))[0].content()->id, page[0].content()->id) << "a new row at every load";

    // Nothing changed: nothing sent, success all the same.
    const std::size_t before = received().size();
    auto applied = tap(named(page, "Apply changes"));
    ASSERT_TRUE(applied);
    EXPECT_EQ(applied->title, "The operation was successful");
    ASSERT_EQ(applied->actions.size(), 1u);
    EXPECT_EQ(applied->actions[0].title, "Crash 💥");
    EXPECT_EQ(received().size(), before);

    // The action sends the exclusion and caches the answer as the new setup response. The
    // experiments vanish from the client's cached settings without another setup call.
    EXPECT_EQ(tap(named(all, "Disable segmentation in all experiments"))->title, "The operation was successful");
    EXPECT_EQ(received().back().method, "put");
    EXPECT_EQ(received().back().path, "/v2/secret/exclude-from-segmentation");
    // Both an absent body and an empty JSON object count as sending no parameters.
    EXPECT_TRUE(received().back().body.empty() || received().back().body == "{}") << received().back().body;
    EXPECT_TRUE(vantor.cachedSetupResponse()->settings().specialSettings().experiments().empty())
        << "the answer was cached as the new setup response";
    // Deleting the exclusion undoes the step above. The sandbox setting was left alone in between,
    // so the answer carries "onboarding" with the value 1 again.
    EXPECT_EQ(tap(named(all, "Enable segmentation"))->title, "The operation was successful");
    EXPECT_EQ(received().back().method, "delete");
    EXPECT_EQ(vantor.cachedSetupResponse()->settings().specialSettings().experiments(),
              (VantorModels::SpecialSettings::Experiments{{"onboarding", 1}}));

    // A refused request: the error's text after the title; its button only closes the alert.
    sandbox->setSetting("makers.wrenlet_devices", "[]");
    auto refused = tap(named(page, "Disable segmentation in all experiments"));
    ASSERT_TRUE(refused);
    EXPECT_TRUE(refused->title.starts_with("The operation failed ")) << refused->title;
    // The prefix alone would satisfy starts_with, so the length shows that some error text really
    // follows it.
    EXPECT_GT(refused->title.size(), std::string("The operation failed ").size());
    ASSERT_EQ(refused->actions.size(), 1u);
    EXPECT_EQ(refused->actions[0].style, platform::ui::AlertActionStyle::cancel);
    auto controller = platform::ui::AlertController::make("t", std::nullopt, platform::ui::AlertControllerStyle::alert);
    refused->actions[0].handler(*controller);  // returns: the process goes on

    // Turns a fatal stop into an exception while this object is in scope. The crash button can
    // then be pressed without ending the test process.
    platform::ScopedFatalHandler fatal([](const std::string& message) { throw platform::FatalError(message); });
    EXPECT_THROW(applied->actions[0].handler(*controller), platform::FatalError);
}

// --- Backend endpoint ---------------------------------------------------------------------------

struct EndpointStore {
    // Empty means that no override is stored, which the row shows as "Production".
    std::optional<BackendEndpointOverride> current;
    // Counts each store, including one that clears the override, so a test can tell "nothing
    // written" from "the same value written again".
    int writes = 0;
};

// Connects the row to a store in memory through a reading and a writing closure. The row and the
// test share the store, so a value the test puts there directly shows up in selectedItem() and in
// the subtitles without rebuilding the row.
Item endpointRow(const BackendEndpoint& endpoint, std::shared_ptr<EndpointStore> store) {
    return SecretMenuRows::backendEndpoint(
        endpoint, [store] { return store->current; },
        [store](std::optional<BackendEndpointOverride> value) {
            store->current = std::move(value);
            ++store->writes;
        });
}

TEST(BackendEndpointRow, OffersTheConfiguredEndpointsAndStoresTheChoice) {
    platform::test::World world;
    const auto production = *platform::URL::make("https://prod.test");
    auto store = std::make_shared<EndpointStore>();
    // The second and third addresses are optional. A missing one removes its option, which leaves
    // "Production" and "Custom".
    const Item two = endpointRow(BackendEndpoint{production, std::nullopt, std::nullopt}, store);
    std::vector<std::string> options;
    for (const auto& option : two.as<Item::RadioGroup>()->itemsContent) options.push_back(option.id);
    EXPECT_EQ(options, (std::vector<std::string>{"Production", "Custom"}));

    const Item four = endpointRow(BackendEndpoint{production, platform::URL::make("https://pre.test"),
                                                  platform::URL::make("https://staging.test")},
                                  store);
    // A reference into the item above, which must therefore outlive the uses below.
    const auto& group = *four.as<Item::RadioGroup>();
    options.clear();
    for (const auto& option : group.itemsContent) options.push_back(option.title());
    EXPECT_EQ(options, (std::vector<std::string>{"Production", "Preproduction", "Staging", "Custom"}));
    EXPECT_EQ(group.content.displayTitle(), "🌏 Backend Endpoint");
    EXPECT_EQ(group.selectedItem(), "Production");

    // No alert comes back for a configured endpoint, as the choice is stored at once. "Custom" is
    // the option that has to ask first.
    EXPECT_EQ(world.run(group.onSelect("Staging")), std::nullopt);
    EXPECT_EQ(store->current, BackendEndpointOverride::staging(*platform::URL::make("https://staging.test")));
    EXPECT_EQ(group.selectedItem(), "Staging");
    // Written behind the row's back to show that the custom option's subtitle is read from the
    // store at each call.
    store->current = BackendEndpointOverride::custom(*platform::URL::make("https://mine.test"));
    EXPECT_EQ(group.itemsContent.back().subtitle(), std::optional<std::string>("https://mine.test"));
    // Choosing "Production" clears the override instead of storing one for the production address.
    // The custom option's subtitle goes with it.
    EXPECT_EQ(world.run(group.onSelect("Production")), std::nullopt);
    EXPECT_EQ(store->current, std::nullopt);
    EXPECT_EQ(group.itemsContent.back().subtitle(), std::nullopt);
}

TEST(BackendEndpointRow, CustomAsksForAnHttpsAddressAndRefusesOthers) {
    platform::test::World world;
    auto store = std::make_shared<EndpointStore>();
    const Item row = endpointRow(BackendEndpoint{*platform::URL::make("https://prod.test"), std::nullopt, std::nullopt},
                                 store);
    // The alert is kept and its "Ok" handler is pressed once for each case below, with a different
    // controller each time.
    const auto alert = world.run(row.as<Item::RadioGroup>()->onSelect("Custom"));
    ASSERT_TRUE(alert);
    EXPECT_EQ(store->writes, 0) << "choosing Custom changes nothing yet";
    EXPECT_EQ(alert->title, "New URL");
    EXPECT_EQ(alert->message, std::optional<std::string>("Input the new url you want to use.\nIt must start with https://"));
    ASSERT_EQ(alert->textFields.size(), 1u);
    EXPECT_FALSE(alert->textFields[0].isCustom());
    ASSERT_EQ(alert->actions.size(), 2u);
    EXPECT_EQ(alert->actions[0].title, "Ok");
    EXPECT_EQ(alert->actions[1].title, "Cancel");
    EXPECT_EQ(alert->actions[1].style, platform::ui::AlertActionStyle::cancel);

    // One text typed into the alert and the address that should be stored for it.
    struct Case {
        std::string typed;
        std::optional<std::string> stored;  // none: refused, the override unchanged
    };
    const Case cases[] = {
        {"https://staging.example/", "https://staging.example"},
        {"https://staging.example//", "https://staging.example/"},
        {"https://staging.example/v", "https://staging.example/v"},
        {"http://staging.example", std::nullopt},
        {"ftp://staging.example", std::nullopt},
        {"HTTPS://staging.example", std::nullopt},
        {"not a url at all", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // Each case starts from the same known override. A refused text must leave exactly this
        // value, and an address stored by an earlier case cannot hide a failure.
        store->current = BackendEndpointOverride::staging(*platform::URL::make("https://before.test"));
        auto controller =
            platform::ui::AlertController::make("New URL", std::nullopt, platform::ui::AlertControllerStyle::alert);
        // The handler gets its text from the controller it is given, so the controller needs the
        // field and the text before the handler is called.
        controller->addTextField();
        controller->textFields()[0]->setText(c.typed);
        alert->actions[0].handler(*controller);
        // Lets any work queued by the handler finish before the store is read.
        world.runUntilIdle();
        if (c.stored) {
            EXPECT_EQ(store->current, BackendEndpointOverride::custom(*platform::URL::make(*c.stored)));
        } else {
            EXPECT_EQ(store->current, BackendEndpointOverride::staging(*platform::URL::make("https://before.test")));
        }
    }
}

// --- Storage clean-up -------------------------------------------------------------------------------

TEST(StorageCleanupShortPath, GivesTheLastTwoComponentsCountingTheRoot) {
    // The root counts as a component of its own. "/a.m4a" has the two components "/" and "a.m4a"
    // and gives "/a.m4a" without a doubled slash, while "/Library/Caches" has three and loses the
    // root. A trailing slash adds no component, and percent escapes come out decoded, so "%20" is
    // a space.
    const struct {
        const char* url;
        const char* expected;
    } cases[] = {
        {"file:///", "/"},
        {"file:///a.m4a", "/a.m4a"},
        {"file:///Library/Caches", "Library/Caches"},
        {"file:///Documents/a.m4a", "Documents/a.m4a"},
        {"file:///Library/Caches/", "Library/Caches"},
        {"file:///var/app/Documents/Recordings/a.m4a", "Recordings/a.m4a"},
        {"file:///var/app/Documents/My%20Call.m4a", "Documents/My Call.m4a"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SecretMenuRows::shortPath(*platform::URL::make(c.url)), c.expected) << c.url;
    }
}


// Puts something into each storage the clean-up empties, then lets a test run it and look at what
// is left and what was reported. The world is declared first, so it exists before the other
// members and before SetUp asks for the file manager.
class StorageCleanupTest : public ::testing::Test {
protected:
    void SetUp() override {
        files = platform::FileManager::defaultManager();
        documents = files->urls(platform::SearchPathDirectory::documentDirectory).front();
        library = files->urls(platform::SearchPathDirectory::libraryDirectory).front();
        // A directory directly under the library, to show that the clean-up removes folders as
        // well as files.
        std::filesystem::create_directories(library.path() + "/Caches");
        std::ofstream(documents.path() + "/recording.m4a") << "audio";
        platform::UserDefaults::standard()->set(platform::PropertyList(true), "flag");
        const sec::SecDictionary item{{sec::kSecClass, sec::kSecClassGenericPassword},
                                      {sec::kSecAttrAccount, "session"},
                                      {sec::kSecValueData, platform::Data::fromString("secret")}};
        // A fatal failure in SetUp keeps the test body from running, so a test cannot pass merely
        // because the item was never stored.
        ASSERT_EQ(sec::SecItemAdd(item, nullptr), sec::errSecSuccess);
    }
    // The query names no account, so any generic password matches. The null result pointer asks
    // for the status alone, and a status other than success counts as holding nothing.
    bool keychainHoldsItems() {
        const sec::SecDictionary query{{sec::kSecClass, sec::kSecClassGenericPassword}};
        return sec::SecItemCopyMatching(query, nullptr) == sec::errSecSuccess;
    }
    std::vector<tinglet::TrackedCall> fileCalls() { return recorder->calls(); }

    platform::test::World world;
    std::shared_ptr<platform::FileManager> files;
    // Placeholder values, replaced in SetUp with the directories the file manager reports.
    platform::URL documents = *platform::URL::make("file:///");
    platform::URL library = *platform::URL::make("file:///");
    std::shared_ptr<tinglet::TingletRecorder> recorder = std::make_shared<tinglet::TingletRecorder>();
    // Built from the recorder, which has to stay declared above it because members are initialised
    // in declaration order.
    tinglet::Tinglet tinglet = tinglet::Tinglet::recording(recorder);
};

TEST_F(StorageCleanupTest, AllStoragesRemovesKeychainDefaultsAndTopLevelFilesOnceEach) {
    // This file also lies at the top of the documents directory. It therefore reaches the clean-up
    // twice, once through the parameters and once through the directory listing.
    const platform::URL extra = documents.appendingPathComponent("recording.m4a");
    CleanupParameters parameters{{extra}, {}, {}};
    const Alert alert = world.run(SecretMenuRows::cleanAllStorages(parameters, tinglet));
    EXPECT_EQ(alert.title, "Action successful");
    EXPECT_EQ(alert.message, std::optional<std::string>("Please kill the app and restart it to properly reload the changes"));
    ASSERT_EQ(alert.actions.size(), 1u);
    EXPECT_EQ(alert.actions[0].title, "Crash NOW");
    EXPECT_EQ(alert.actions[0].style, platform::ui::AlertActionStyle::destructive);

    EXPECT_FALSE(keychainHoldsItems());
    EXPECT_FALSE(platform::UserDefaults::standard()->object("flag"));
    EXPECT_FALSE(std::filesystem::exists(documents.path() + "/recording.m4a"));
    EXPECT_FALSE(std::filesystem::exists(library.path() + "/Caches"));

    int recordingStarts = 0;
    std::optional<std::string> cachesOperation;
    for (const auto& call : fileCalls()) {
        // Everything recorded has this category, so clearing the keychain and the defaults adds no
        // calls of its own.
        EXPECT_EQ(call.event.categories, std::vector<std::string>{"clean_file"});
        const auto& path = call.event.info.at("path");
        if (path == brasko::JSONValue("Documents/recording.m4a") && call.kind == tinglet::TrackedCall::Kind::started) {
            ++recordingStarts;
        }
        if (path == brasko::JSONValue("Library/Caches")) {
            // The completed call must carry the id of the started one. A completion recorded
            // before its start would also fail, because the remembered id would still be empty.
            if (call.kind == tinglet::TrackedCall::Kind::started) cachesOperation = call.operationID;
            if (call.kind == tinglet::TrackedCall::Kind::completed) {
                EXPECT_EQ(call.operationID, cachesOperation);
            }
        }
    }
    EXPECT_EQ(recordingStarts, 1) << "a file named twice is removed and reported once";
    // Without this check the comparison in the loop could be skipped unnoticed if no call named
    // the directory.
    EXPECT_TRUE(cachesOperation);

    platform::ScopedFatalHandler fatal([](const std::string& message) { throw platform::FatalError(message); });
    auto controller = platform::ui::AlertController::make("t", std::nullopt, platform::ui::AlertControllerStyle::alert);
    // Caught by hand rather than with EXPECT_THROW, so that the message can be checked too.
    try {
        alert.actions[0].handler(*controller);
        FAIL() << "Crash NOW returned";
    } catch (const platform::FatalError& error) {
        EXPECT_NE(std::string(error.what()).find("Crash the app from SecretMenu after storage clean"), std::string::npos);
    }
}

TEST_F(StorageCleanupTest, AFileThatCannotBeRemovedIsReportedAndTheCleanUpGoesOn) {
    // The folder "gone" does not exist, so the removal must fail. The report names the file by its
    // last two components, "gone/never.txt".
    const platform::URL missing = documents.appendingPathComponent("gone/never.txt");
    const Alert alert = world.run(SecretMenuRows::cleanAllStorages(CleanupParameters{{missing}, {}, {}}, tinglet));
    EXPECT_EQ(alert.title, "Action successful");
    std::vector<tinglet::TrackedCall::Kind> kinds;
    for (const auto& call : fileCalls())
        if (call.event.info.at("path") == brasko::JSONValue("gone/never.txt")) kinds.push_back(call.kind);
    // One start and one failure: the file is not tried again, and the alert above still reports
    // success.
    EXPECT_EQ(kinds, (std::vector{tinglet::TrackedCall::Kind::started, tinglet::TrackedCall::Kind::failed}));
}

// Notes its number before it may throw, so a failing step counts as run. The arguments are taken
// by value because the coroutine keeps its own copies and then does not depend on the lambda that
// called it.
platform::Task<void> customStep(std::shared_ptr<std::vector<int>> ran, int number, bool fails) {
    ran->push_back(number);
    if (fails) throw VantorError::networkRequestFailed();
    co_return;
}

TEST_F(StorageCleanupTest, ACustomStepThatThrowsStopsTheRestAndFailsTheCleanUp) {
    auto ran = std::make_shared<std::vector<int>>();
    CleanupParameters parameters;
    // Of the steps 1, 2 and 3, the second fails. The record must then read 1, 2, as the third is
    // not started.
    for (int number : {1, 2, 3})
        parameters.custom.push_back([ran, number] { return customStep(ran, number, number == 2); });
    const Alert alert = world.run(SecretMenuRows::cleanAllStorages(parameters, tinglet));
    EXPECT_EQ(*ran, (std::vector{1, 2}));
    EXPECT_TRUE(alert.title.starts_with("The operation failed ")) << alert.title;
    ASSERT_EQ(alert.actions.size(), 1u);
    EXPECT_EQ(alert.actions[0].title, "OK");
}

TEST_F(SecretMenuItemsTest, CleanAppDeletesTheBackendUserFirstAndTouchesNothingWhenThatFails) {
    const Client vantor = registeredClient();
    world.run(vantor.setup());
    // A local marker: it must survive the refused attempt and be gone after the successful one.
    platform::UserDefaults::standard()->set(platform::PropertyList(true), "flag");

    sandbox->setSetting("makers.wrenlet_devices", "[]");  // the backend refuses
    auto refused = tap(row("Clean app"));
    ASSERT_TRUE(refused);
    EXPECT_TRUE(refused->title.starts_with("The operation failed ")) << refused->title;
    EXPECT_EQ(refused->actions.size(), 1u);
    EXPECT_EQ(refused->actions[0].title, "OK");
    // The backend user is deleted before anything local, so a refusal leaves the app as it was and
    // the user can try again.
    EXPECT_TRUE(platform::UserDefaults::standard()->object("flag")) << "nothing local removed";

    sandbox->setSetting("makers.wrenlet_devices", R"(["ud-7"])");
    // The refusal set the back-off: the next request waits for it.
    auto cleaned = world.runAdvancing(named(open(row("Clean Storage")), "All storages + Vantor").as<Item::Action>()->action());
    ASSERT_TRUE(cleaned);
    EXPECT_EQ(cleaned->title, "Action successful");
    // The deletion is the last request the backend sees, so clearing the local storages sends
    // nothing after it.
    EXPECT_EQ(received().back().method, "delete");
    EXPECT_EQ(received().back().path, "/v2/secret/users");
    EXPECT_FALSE(platform::UserDefaults::standard()->object("flag"));
    EXPECT_EQ(titlesOf(open(row("Clean Storage"))),
              (std::vector<std::string>{"Cached Setup Response", "KeyChain", "User defaults",
                                        "All storages (clean app)", "All storages + Vantor"}));
}

}  // namespace
}  // namespace vantor::test

namespace vantor::test {
namespace {

namespace sw = platform::swiftui;
using platform::ui::test::byText;

TEST_F(SecretMenuItemsTest, TheStateExplorerShowsTheVantorSliceWithTheStoredOverride) {
    const Client vantor = registeredClient();
    world.run(vantor.setup());
    secretmenu::StandardItemsProvider provider;
    // Hands over the items the client registered, so the explorer shows the client's own slice and
    // not one made up for the test.
    provider.add(registered->standard);
    // Stored after the items were handed over. The explorer therefore has to read the state when
    // its page opens.
    vantor.forceUpdateBackendEndpointOverride(platform::URL::make(sandbox->baseURL()));

    platform::ui::test::Driver ui;
    auto updater = std::make_shared<secretmenu::ForceViewUpdater>();
    auto window = std::make_shared<platform::ui::Window>();
    secretmenu::SecretMenuView menu{[] {}, std::nullopt, {provider.stateExplorer.item()}, {}, "Menu"};
    // The menu view is wrapped with the updater as an environment object before it goes into the
    // hosting controller.
    window->setRootViewController(std::make_shared<sw::HostingController>(
        sw::AnyView(sw::EnvironmentObject<secretmenu::ForceViewUpdater>{std::move(menu), updater})));
    window->makeKeyAndVisible();
    ui.settle();

    ui.tap(byText("🔎 State Explorer"));
    // Each tap is followed by settling, so the next page is on screen before its text is looked
    // up.
    ui.settle();
    ui.tap(byText("Vantor"));
    ui.settle();
    // Both fields, optional ones, by name in their order.
    const std::string screen = ui.screen();
    EXPECT_LT(screen.find("\"cachedSetupResponse?\""), screen.find("\"backendEndpointOverride?\"")) << screen;
    // If the second name were missing, find would give npos, which is larger than any position,
    // and the order check above would still pass. This line rules that out.
    EXPECT_NE(screen.find("\"backendEndpointOverride?\""), std::string::npos);
}

}  // namespace
}  // namespace vantor::test
