// The dependencies container: what it builds and in which order, its getters
// before and after start, the staff decision and the "Clear keychain" item.
#include "SetupTestSupport.hpp"

#include "platform/foundation/UserDefaults.hpp"
#include "platform/security/SecConstants.hpp"
#include "platform/security/SecItem.hpp"
#include "platform/uikit/AlertController.hpp"
#include "platform/testing/FatalStop.hpp"
#include "platform/uikit/Pasteboard.hpp"

namespace tamblo::test {
namespace {

using Strings = std::vector<std::string>;

using platform::test::stopMessage;

// With the default parameters all seven steps run. The receipt comes before nimbl because its
// original version decides the installedBeforeNimbl flag that nimbl is given, and the secret menu
// comes before vantor and legal, so the container's own menu items are the first ones registered.
TEST_F(SetupTest, StartBuildsTheLibrariesInOrderAndKeepsWhatTheClientHandsOut) {
    auto built = container();
    world.run(built->start(parameters()));
    EXPECT_EQ(order, (Strings{"tinglet", "receipt", "nimbl", "userTracking", "secretMenu", "vantor", "legal"}));

    ASSERT_EQ(adjustCallbacks.size(), 1u);
    EXPECT_EQ(adjustCallbacks[0].first, "znt-app");
    // 36 is the length of a UUID in text form: 32 hexadecimal digits and 4 hyphens. The check is
    // on the form, since the value differs between runs.
    EXPECT_EQ(adjustCallbacks[0].second.size(), 36u);  // the keychain identifier
    EXPECT_EQ(menuAppName, "Quorvo");
    ASSERT_FALSE(registered.empty());  // ours first, then the legal library's
    EXPECT_EQ(registered[0].first, secretmenu::AccessLevel::wrenlet);
    // The second member is a function that makes the items, not a list of them. Two calls give two
    // different ids, so code that has to recognise an item across calls can't go by its id.
    const auto items = registered[0].second();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].content()->title(), "Clear keychain");
    EXPECT_NE(registered[0].second()[0].content()->id, items[0].content()->id);  // built anew each time

    ASSERT_TRUE(nimblDependencies);
    EXPECT_FALSE(nimblDependencies->installedBeforeNimbl);  // 640 is not below 633
    EXPECT_EQ(nimblDependencies->zntID, "znt-app");
    EXPECT_EQ(nimblDependencies->quilletKey, "nimbl-key");
    EXPECT_TRUE(nimblDependencies->syncOnSessionEnd);
    const auto ids = nimblDependencies->idProvider->allIDs();
    EXPECT_EQ(ids.at("adjust_id").id, "adid-1");
    EXPECT_FALSE(ids.contains("firebase_app_id"));  // registered, answering nothing

    ASSERT_TRUE(vantorParameters);
    EXPECT_EQ(vantorParameters->adjustID(), "adid-1");
    EXPECT_EQ(vantorParameters->backendEndpoint.production.absoluteString(), sandbox->baseURL());
    EXPECT_EQ(vantorParameters->maxDownloadSettingsRetryCount, 3);
    EXPECT_EQ(vantorParameters->persistenceKey, persistenceKey);
    EXPECT_FALSE(vantorParameters->storageDirectoryName);

    const Analytics analytics = world.run(built->getAnalytics());
    // The probe goes in through the analytics the getter returned and is read back from the
    // recorder. GettersBeforeStart makes the opposite check on analytics handed out too early.
    analytics.tinglet.track(tinglet::DebugEvent(tinglet::DebugEvent::Severity::info, {"probe"}), tinglet::CallSite::current());
    EXPECT_EQ(tracked().back(), Strings{"probe"});  // the live facade over the monitoring client
    // These getters stop the program while their object is nil, so returning at all is what is
    // being tested. The messages they stop with are checked in the two tests on a missing backend
    // and on a missing start.
    EXPECT_NO_THROW(world.run(built->getStateManager()));
    EXPECT_NO_THROW(world.run(built->getVantor()));
    EXPECT_NO_THROW(world.run(built->getLegal()));
    // The start has already registered items, so the check is on the growth by one and not on a
    // fixed size.
    const auto before = registered.size();
    world.run(built->getSecretMenu()).registerItems(secretmenu::AccessLevel::regular, [] { return secretmenu::Items{}; });
    EXPECT_EQ(registered.size(), before + 1);  // the handle forwards to the menu
}

// Three things are taken away at once: the backend, tracking and the adjust identifier. Compared
// with the full order, tinglet, receipt, nimbl, vantor and legal drop out, while user tracking and
// the secret menu are still built.
TEST_F(SetupTest, WithoutTrackingOrBackendOnlyTheRestIsBuilt) {
    auto p = parameters(false);
    p.isTrackingEnabled = false;
    p.adjustIdentifier = [] { return std::optional<std::string>(); };
    // This strategy answers true without a receipt, which is why "receipt" is missing from the
    // order below.
    p.installedBeforeNimblStrategy = InstalledBeforeNimblProvider::live([]() -> platform::Task<bool> { co_return true; });
    auto built = container();
    world.run(built->start(p));
    EXPECT_EQ(order, (Strings{"userTracking", "secretMenu"}));
    // The cached value is optional, so comparing it with true tells a stored true from nothing
    // stored. The decision is cached even though there is no nimbl to hand it to.
    EXPECT_EQ(readCachedBoolFromUserDefaults(installedBeforeNimblCachedKey), true);  // the decision still ran
    EXPECT_EQ(stopMessage([&] { world.run(built->getVantor()); }),
              "Vantor is still nil. Be sure that Vantor is enabled and to call the start method first.");
    // Legal goes missing together with Vantor when the backend is off, and its message therefore
    // names Vantor as the thing to enable.
    EXPECT_EQ(stopMessage([&] { world.run(built->getLegal()); }),
              "ZNTLegal is still nil. Be sure that Vantor is enabled and to call the start method first.");
    EXPECT_TRUE(recorder->calls().empty());
}

TEST_F(SetupTest, AThrowingInstalledBeforeStrategyGivesTrue) {
    auto p = parameters(false);
    // Without an original version the receipt reader fails. The error must not leave the start:
    // nimbl is still built and is told true, where the readable version 640 gave false in the
    // first test.
    originalVersion.reset();
    auto built = container();
    world.run(built->start(p));
    ASSERT_TRUE(nimblDependencies);
    EXPECT_TRUE(nimblDependencies->installedBeforeNimbl);
}

/// An identifiers manager that has lost its keychain identifier.
class WithoutKeychainID final : public porterly::PorterlyManager {
public:
    void start(const porterly::PorterlyDependencies&) override {}
    std::optional<porterly::Id> id(const std::string&) const override { return std::nullopt; }
    std::map<std::string, porterly::Id> allIDs() const override { return {}; }
    porterly::Id userDefaultsID() const override { return {}; }
    // The return type is not optional, so a lost identifier can only show as a default Id. That is
    // the value the container has to notice and stop on.
    porterly::Id keychainID() const override { return {}; }
    porterly::Id keychainUserDefaultsID() const override { return {}; }
    porterly::Id idfa() const override { return {}; }
    std::optional<porterly::Id> identifierForVendor() const override { return std::nullopt; }
    porterly::Id notBackuppableKeychainFileID() const override { return {}; }
    void addIDFetcher(const std::string&, porterly::IdFetcher) override {}
    porterly::IDFAAuthorizationStatus idfaAuthorizationStatus() const override {
        return porterly::IDFAAuthorizationStatus::notDetermined;
    }
    void requestTrackingAuthorization(std::function<void(porterly::IDFAAuthorizationStatus)>) const override {}
};

TEST_F(SetupTest, AMissingKeychainIdentifierStopsTheStart) {
    auto withoutID = builders();
    // Only the identifiers builder is replaced. The rest stay as the fixture made them, so the
    // stop can be put down to the missing keychain identifier.
    withoutID.identifiers = [] { return std::make_shared<WithoutKeychainID>(); };
    auto built = std::make_shared<Container>(withoutID);
    EXPECT_EQ(stopMessage([&] { world.run(built->start(parameters(false))); }), "There must always be a keychainId");
    // The adjust callback receives the keychain identifier as its second argument, so the stop has
    // to come before it. Otherwise the client would be called with an identifier that does not
    // exist.
    EXPECT_TRUE(adjustCallbacks.empty());
}

// Before the start the getters fall into two groups: analytics and the secret menu answer with
// something inert that can be called, while the state manager stops the program.
TEST_F(SetupTest, GettersBeforeStart) {
    auto built = container();
    EXPECT_TRUE(world.run(built->getAnalytics()).tinglet.failableOperations.trackStarted != nullptr);
    world.run(built->getAnalytics()).nimblWrapper.trackUserAction("lost", {});
    world.run(built->getSecretMenu()).present();
    // Queued work is drained first. Without this the two checks below could pass merely because a
    // report had not arrived yet.
    world.runUntilIdle();
    EXPECT_TRUE(nimbl->actionNames().empty());
    EXPECT_TRUE(recorder->calls().empty());  // no facade yet: nothing reported
    EXPECT_EQ(stopMessage([&] { world.run(built->getStateManager()); }),
              "StateManager is still nil. Be sure to call the start method first.");

    // What was handed out before start stays inert once the libraries exist.
    const Analytics early = world.run(built->getAnalytics());
    const SecretMenuWrapper earlyMenu = world.run(built->getSecretMenu());
    world.run(built->start(parameters(false)));
    early.nimblWrapper.trackUserAction("lost", {});
    early.utilities.trackAppStarted({});
    // Taken after the start, which registers items of its own. Only a registration coming through
    // the early handle could then change the count.
    const auto itemsBefore = registered.size();
    earlyMenu.registerItems(secretmenu::AccessLevel::regular, [] { return secretmenu::Items{}; });
    world.runUntilIdle();
    const auto actions = nimbl->actionNames();
    EXPECT_EQ(count(actions, "lost"), 0u);
    EXPECT_EQ(count(actions, "app_started"), 0u);
    EXPECT_TRUE(tracked().empty());
    EXPECT_EQ(registered.size(), itemsBefore);
}

// One start serves all the cases: the advertising identifier and the receipt URL change
// afterwards, and the container, the monitoring user info and the menu must each give the new
// answer. None of them may keep the level it saw during the start.
TEST_F(SetupTest, TheStaffDecision) {
    auto p = parameters(false);
    auto built = container();
    world.run(built->start(p));
    ASSERT_TRUE(monitoringUserInfo);
    struct Case {
        const char* name;
        std::string advertisingIdentifier;
        const char* receipt;
        bool staff;
    };
    // Either sign is enough alone. The second row has a listed identifier with an ordinary
    // receipt, the third an unlisted identifier with a sandbox receipt, and both are staff; the
    // first row has neither sign and is not.
    for (const auto& c : std::vector<Case>{
             {"nothing", "BBBBBBBB-0000-0000-0000-000000000002", "/receipts/receipt", false},
             {"a listed device", "AAAAAAAA-0000-0000-0000-000000000001", "/receipts/receipt", true},
             {"a sandbox receipt", "BBBBBBBB-0000-0000-0000-000000000002", "/receipts/sandboxReceipt", true},
         }) {
        SCOPED_TRACE(c.name);
        advertisingIdentifier = c.advertisingIdentifier;
        platform::Bundle::main()->setAppStoreReceiptURL(platform::URL::fileURL(c.receipt));
        EXPECT_EQ(built->isWrenlet(p), c.staff);
        EXPECT_EQ(monitoringUserInfo->isWrenlet(), c.staff);
        EXPECT_EQ(menuAccessLevel(), c.staff ? secretmenu::AccessLevel::wrenlet : secretmenu::AccessLevel::regular);
    }
}

// The developer menu asks for the level whenever it builds its page (on the
// main thread, also during the start, while the container itself waits for
// the main thread): the answer never waits for the container.
TEST_F(SetupTest, TheMenusLevelIsAnsweredWhileTheContainerIsBusy) {
    auto asking = builders();
    std::optional<secretmenu::AccessLevel> asked;
    // The fixture's builder is copied into `menu` before the new one is assigned. Calling
    // asking.secretMenu from inside the lambda instead would reach the lambda itself and recurse
    // without end.
    asking.secretMenu = [&, menu = asking.secretMenu](auto level, auto strategy, auto application, std::string name,
                                                     auto ids, auto bundle, const tinglet::Tinglet& monitoring) {
        asked = level();  // the container's start runs right now
        return menu(std::move(level), strategy, std::move(application), std::move(name), std::move(ids),
                    std::move(bundle), monitoring);
    };
    auto built = std::make_shared<Container>(asking);
    world.run(built->start(parameters(false)));
    // `asked` starts empty, so this also proves that the level was asked for. If the answer had to
    // wait for the container, the start would be waiting for itself and would not finish.
    EXPECT_EQ(asked, secretmenu::AccessLevel::regular);
}

TEST_F(SetupTest, TheClearKeychainItemDeletesEveryClassAndOffersADelayedCrash) {
    namespace sec = platform::security;
    const auto first = clearKeychainItem();
    const auto second = clearKeychainItem();
    ASSERT_TRUE(first.as<secretmenu::Item::Action>());
    EXPECT_NE(first.content()->id, second.content()->id);
    // Parsing the id and printing it again must give the same text, so the id is a UUID in the
    // spelling that uuidString() uses.
    EXPECT_EQ(first.content()->id, platform::UUID::fromString(first.content()->id)->uuidString());
    EXPECT_EQ(first.content()->title(), "Clear keychain");

    // One item of each class is stored first, and each add must succeed. Otherwise the "not found"
    // results after the action would prove nothing.
    for (std::string_view itemClass : {sec::kSecClassGenericPassword, sec::kSecClassInternetPassword}) {
        const sec::SecDictionary item{{sec::SecValue(sec::kSecClass), sec::SecValue(itemClass)},
                                      {sec::SecValue(sec::kSecAttrService), sec::SecValue("svc")},
                                      {sec::SecValue(sec::kSecAttrAccount), sec::SecValue("acct")},
                                      {sec::SecValue(sec::kSecValueData), sec::SecValue(platform::Data::fromString("x"))}};
        ASSERT_EQ(sec::SecItemAdd(item, nullptr), sec::errSecSuccess);
    }
    // The value comes first and the key second: this stores "kept" under "untouched". It shows
    // that clearing the keychain leaves the user defaults alone.
    platform::UserDefaults::standard()->set("kept", "untouched");
    const auto alert = world.run(first.as<secretmenu::Item::Action>()->action());
    for (std::string_view itemClass : {sec::kSecClassGenericPassword, sec::kSecClassInternetPassword}) {
        // The query names a class and no service or account, so "not found" means that the whole
        // class is empty and not just that the item added above is gone.
        const sec::SecDictionary query{{sec::SecValue(sec::kSecClass), sec::SecValue(itemClass)}};
        sec::SecValue result;
        EXPECT_EQ(sec::SecItemCopyMatching(query, &result), sec::errSecItemNotFound);
    }
    EXPECT_EQ(platform::UserDefaults::standard()->string("untouched"), "kept");

    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title, "The operation was successful");
    EXPECT_FALSE(alert->message);
    ASSERT_EQ(alert->actions.size(), 1u);
    EXPECT_EQ(alert->actions[0].title, "Crash 💥");
    auto controller = platform::ui::AlertController::make(alert->title, alert->message, platform::ui::AlertControllerStyle::alert);
    // The handler only schedules the crash. After 999 ms nothing has stopped, and the next
    // millisecond completes the full second and triggers it, so both sides of the delay are pinned
    // down.
    alert->actions[0].handler(*controller);
    world.advance(std::chrono::milliseconds(999));
    EXPECT_EQ(stopMessage([&] { world.advance(std::chrono::milliseconds(1)); }),
              "Crash the app from SecretMenu to apply the changes");
}

TEST_F(SetupTest, TheStoreReceiptReaderGivesTheOriginalVersionOrFails) {
    const auto file = world.containerRoot() / "receipt";
    struct Case {
        const char* name;
        std::optional<std::string> contents;  // none: no file
        std::optional<std::string> version;   // none: the read fails
    };
    for (const auto& c : std::vector<Case>{
             {"a receipt", R"({"$class":"PKCS7","receipt":{"original_application_version":"632"}})", "632"},
             {"no file", std::nullopt, std::nullopt},
             {"not a container", "garbage", std::nullopt},
             {"no receipt information", R"({"$class":"PKCS7"})", std::nullopt},
             {"no original version", R"({"$class":"PKCS7","receipt":{"bundle_id":"com.q"}})", std::nullopt},
         }) {
        SCOPED_TRACE(c.name);
        // The rows share one path. Without the removal, "no file" would still find the receipt
        // written for the row before it.
        std::filesystem::remove(file);
        // The stream is a temporary, closed at the end of this statement, so the contents are on
        // disk before the reader opens the file.
        if (c.contents) std::ofstream(file) << *c.contents;
        platform::Bundle::main()->setAppStoreReceiptURL(platform::URL::fileURL(file.string()));
        std::optional<std::string> read;
        // Failures are folded into an empty `read`, which is what the rows without a version
        // expect. The kind of the error is not compared.
        try {
            read = world.run(readMainBundleReceipt()).originalApplicationVersion;
        } catch (const std::exception&) {
        }
        EXPECT_EQ(read, c.version);
    }
    // A bundle with no receipt URL at all is a case of its own, apart from a URL whose file is
    // missing, and it must fail too.
    platform::Bundle::main()->setAppStoreReceiptURL(std::nullopt);
    EXPECT_ANY_THROW(world.run(readMainBundleReceipt()));
}

TEST_F(SetupTest, TheMonitoringMenuCopiesToTheGeneralPasteboard) {
    auto& pasteboard = platform::ui::Pasteboard::general();
    const auto application = monitoringApplication();
    ASSERT_TRUE(application.setPasteboardString);
    application.setPasteboardString("user-id-1");
    EXPECT_EQ(pasteboard.string(), "user-id-1");
    // The general pasteboard is shared, so the text is removed again and does not reach a later
    // test.
    pasteboard.clear();
}

}  // namespace
}  // namespace tamblo::test
