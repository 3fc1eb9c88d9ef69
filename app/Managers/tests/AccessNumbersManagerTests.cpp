/*
 * Tests the access number manager against a simulated platform and a sandbox server: sorting, dial
 * strings, refreshes, storage across launches, the contact entry and placing calls. The fixture
 * points the app's API URL at the sandbox, whose handler counts requests and serves whatever reply
 * the test has set. launch() makes a manager and waits for its first refresh to end, and Posted
 * records notifications from its construction on, so where a test creates it decides what it sees.
 * The closing test does without the fixture because it has to end its world itself.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include "ManagersTestSupport.hpp"
#include "QuorvoManagers/AccessNumbersManager.hpp"
#include "QuorvoManagers/ContactsManager.hpp"
#include "QuorvoSDK/Notifications.hpp"
#include "QuorvoSDK/testing/SDKTestSupport.hpp"
#include "platform/app/Application.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/services/Leanplum.hpp"
#include "platform/system/ContactStore.hpp"
#include "platform/system/Telephony.hpp"
#include "platform/testing/World.hpp"
#include "sandbox/Sandbox.hpp"
#include "sandbox/testing/TrustedSandbox.hpp"

namespace quorvo::managers {
namespace {

namespace sb = quorvo::sandbox;
using Number = AccessNumbersManager::Number;
using platform::system::ContactsAuthorizationStatus;
using platform::system::ContactStore;

// Builds a number from just the fields a test cares about. Those left out stay unset, which is
// itself a case the sorting and dialling tests use.
Number number(std::optional<std::string> phone, std::optional<std::string> code = std::nullopt,
              std::optional<std::string> location = std::nullopt, std::optional<std::string> name = std::nullopt) {
    auto n = std::make_shared<sdk::AccessNumberObject>();
    n->phoneNumber = std::move(phone);
    n->countryCode = std::move(code);
    n->location = std::move(location);
    n->_countryName = std::move(name);
    return n;
}

/// The manager's notifications, in the order posted.
class Posted {
public:
    Posted() {
        for (auto name : {AccessNumbersManager::notificationWillRefresh, AccessNumbersManager::notificationDidRefresh,
                          AccessNumbersManager::notificationRefreshFailed,
                          AccessNumbersManager::notificationAccessNumberSelected,
                          AccessNumbersManager::notificationAccessNumberNotValid}) {
            tokens_.push_back(platform::NotificationCenter::defaultCenter()->addObserver(
                std::string(name), nullptr, [this](const platform::Notification& n) {
                    // 13 is the length of ".Notification", so a name ending in
                    // ".NotificationWillRefresh" is recorded as "WillRefresh".
                    names.push_back(n.name.substr(n.name.find(".Notification") + 13));
                }));
        }
    }
    // The observers captured this, so they must be removed before the object goes. Otherwise a
    // later notification would write into a destroyed vector.
    ~Posted() {
        for (const auto& t : tokens_) platform::NotificationCenter::defaultCenter()->removeObserver(t);
    }
    std::vector<std::string> names;

private:
    std::vector<platform::NotificationCenter::ObserverToken> tokens_;
};

// Two numbers from different countries. Tests that expect a list of size 2, or that choose front()
// or back(), depend on this reply.
const char* const listReply = R"({"status":"pass","access_numbers":[
    {"did":"+18885550142","country":"us","title":"United States","description":"Toll free"},
    {"did":"+442079460913","country":"gb","title":"United Kingdom","description":"London"}]})";

class AccessNumbersManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        sandbox.start(world);
        // The sandbox has to be started first, since its base URL goes into the bundle. The pieces
        // join to an API URL ending in "/fake", under which the route below answers.
        test::writeMainBundle(world, R"({"App Name Short":"Quorvo","API URL":")" + sandbox->baseURL() + R"(/fake"})");
        sandbox->router().add("GET", "/fake/api/", [this](const sb::Request&, sb::Sandbox&) {
            ++requests;
            // The reply is guarded here and in setReply, and the counter is atomic, so the handler
            // may run on another thread than the test.
            std::lock_guard lock(mutex);
            return sb::Response::bytes(200, "application/json", reply);
        });
        // Contacts are permitted by default, so choosing a number writes the contact entry. The
        // permission test changes this before it launches.
        ContactStore::setAuthorizationStatus(ContactsAuthorizationStatus::authorized);
    }
    void setReply(std::string body) {
        std::lock_guard lock(mutex);
        reply = std::move(body);
    }
    /// A manager as a new launch makes it, once its first refresh answered.
    std::shared_ptr<AccessNumbersManager> launch() {
        // A fresh object rather than shared(), so that one test can go through several launches
        // over the same stored defaults.
        auto manager = std::make_shared<AccessNumbersManager>();
        manager->setup();
        settle(*manager);
        return manager;
    }
    void settle(AccessNumbersManager& manager) {
        // Waits for the refresh to end, then runs what is still queued, so that its after-effects
        // are visible too. A failed assertion leaves only this helper, not the test that called
        // it.
        ASSERT_TRUE(sdk::test::settleUntil(world, [&] { return !manager.isRefreshing; }));
        world.runUntilIdle();
    }
    static std::vector<std::string> phones(const std::vector<Number>& list) {
        std::vector<std::string> out;
        // The "-" marks a number without a phone, so it still takes its place in the compared
        // order.
        for (const auto& n : list) out.push_back(n->phoneNumber.value_or("-"));
        return out;
    }

    // Declared before the sandbox and so destroyed after it, since members go in reverse order.
    platform::test::World world;
    sb::test::TrustedSandbox sandbox;
    std::mutex mutex;
    std::string reply = listReply;
    std::atomic<int> requests = 0;
};

TEST_F(AccessNumbersManagerTest, SortsTheUsersCountryFirstThenByNameAndLocation) {
    // Makes "gb" the user's own country, so the two lower-case gb numbers have to lead.
    world.updateProfile([](platform::DeviceProfile& p) { p.localeIdentifier = "en_GB"; });
    const auto sorted = AccessNumbersManager::sortAccessNumbers({
        number("us-ny", "us", "New York"),
        number("gb-london", "gb", "London"),
        number("de", "de", "Berlin"),
        number("gb-birmingham", "gb", "Birmingham"),
        number("us-none", "us", std::nullopt),
        number("nameless", std::nullopt, "Somewhere"),
        number("GB-upper", "GB", "Aberdeen"),
    });
    // Birmingham precedes London within the user's country. Of the rest, the number without code
    // or name comes first, and the others follow in an order that fits Germany, United Kingdom,
    // United States. Within "us" the number without a location precedes New York.
    EXPECT_EQ(phones(sorted), (std::vector<std::string>{"gb-birmingham", "gb-london", "nameless", "de", "GB-upper",
                                                        "us-none", "us-ny"}))
        << "an upper-case code is not the user's country; a number without a name comes first in its group";
}

TEST_F(AccessNumbersManagerTest, TheDialStringIsFilteredAndAnUnparsableNumberDialsItsRawDigits) {
    auto manager = launch();
    // A dial string that is present wins over the phone number, even when filtering leaves nothing
    // of it: "call me" dials "", not "+18885550142". Without one the phone number is filtered in
    // the same way, so "+1 junk 42 x" gives "+142". Only a number without a phone, or no number at
    // all, gives nothing instead of an empty text.
    struct Case {
        Number chosen;
        std::optional<std::string> dialString;
        std::optional<std::string> dials;
    } cases[] = {
        {number("+18885550142"), "+1 (888) 555-0142,,1#", "+18885550142,,1#"},
        {number("+18885550142"), "*72;9", "*72;9"},
        {number("+18885550142"), "call me", ""},
        {number("+18885550142"), "", ""},
        {number("+18885550142"), std::nullopt, "+18885550142"},
        {number("+1 junk 42 x"), std::nullopt, "+142"},
        {number(std::nullopt), std::nullopt, std::nullopt},
        {nullptr, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        // One manager serves all rows, so each choice must fully replace the one before, its dial
        // string included.
        manager->selectAccessNumber(c.chosen, c.dialString);
        EXPECT_EQ(manager->dialNumber(), c.dials) << c.dialString.value_or("(none)");
    }
}

TEST_F(AccessNumbersManagerTest, ARefreshPostsItsStepsAndASecondOneIsDropped) {
    auto manager = launch();
    // A new object without the title and description of the listed one. It still counts as offered
    // after the refresh, so the match needs neither the same object nor those fields.
    manager->selectAccessNumber(number("+18885550142", "us"), std::nullopt);
    // Launching has already made one request. Resetting here and creating Posted afterwards leaves
    // only the two refreshes below to be measured.
    requests = 0;
    Posted posted;
    manager->refresh();
    // Called while the first refresh is still out. It must add neither a request nor a
    // notification.
    manager->refresh();
    settle(*manager);
    EXPECT_EQ(requests, 1);
    EXPECT_EQ(posted.names, (std::vector<std::string>{"WillRefresh", "DidRefresh"}));
    EXPECT_TRUE(manager->selected) << "still offered";

    // A list without the choice clears it after DidRefresh.
    setReply(R"({"status":"pass","access_numbers":[]})");
    posted.names.clear();
    manager->refresh();
    settle(*manager);
    // Clearing the choice is announced as a selection change too, and only then as an invalid
    // number. Listeners for AccessNumberSelected must therefore expect to find nothing selected.
    EXPECT_EQ(posted.names,
              (std::vector<std::string>{"WillRefresh", "DidRefresh", "AccessNumberSelected", "AccessNumberNotValid"}));
    EXPECT_FALSE(manager->selected);
    EXPECT_TRUE(manager->accessNumbers().empty());
}

TEST_F(AccessNumbersManagerTest, AFailedRefreshKeepsTheListAndItsErrorOutlivesALaterSuccess) {
    auto manager = launch();
    ASSERT_EQ(manager->accessNumbers().size(), 2U);
    // Two kinds of failure: a well-formed reply that reports an error, and a body that is not JSON
    // at all. Both must keep the two numbers loaded at launch.
    for (const char* bad : {R"({"status":"fail","error":{"code":7,"message":"Down for repairs"}})", "<html>"}) {
        setReply(bad);
        // A new recorder and a cleared console for each round, so that the checks cannot be
        // satisfied by the round before.
        Posted posted;
        world.console().clear();
        manager->refresh();
        settle(*manager);
        EXPECT_EQ(posted.names, (std::vector<std::string>{"WillRefresh", "RefreshFailed"})) << bad;
        ASSERT_TRUE(manager->errorRefresh) << bad;
        EXPECT_EQ(manager->accessNumbers().size(), 2U) << bad;
        EXPECT_TRUE(world.console().contains("[AccessNumbersManager] Failed to download the access numbers: ")) << bad;
    }
    // The last round was the "<html>" body, so the newest console line has to be the decoding
    // failure.
    EXPECT_TRUE(world.console().texts().back().find("not be JSON decoded") != std::string::npos)
        << world.console().texts().back();
    setReply(listReply);
    manager->refresh();
    settle(*manager);
    EXPECT_TRUE(manager->errorRefresh) << "kept for the picker to show";
}

TEST_F(AccessNumbersManagerTest, ListChoiceAndDialStringSurviveALaunchAndTheSessionsEndKeepsOnlyTheList) {
    auto first = launch();
    // The dial string differs from a plain phone number by its spaces and its ",,9" ending, which
    // makes it recognisable in the contact checked further down.
    first->selectAccessNumber(first->accessNumbers().back(), "+1 888 555 0142,,9");
    const auto stored = platform::UserDefaults::standard()->data(AccessNumbersManager::accessNumbersKey);
    ASSERT_TRUE(stored);
    EXPECT_NE(stored->view().find(R"("$class":"QuorvoSDKAccessNumberObject")"), std::string::npos);
    EXPECT_NE(stored->view().find(R"("phone_number":"+18885550142")"), std::string::npos);

    // The next launch has list and choice before its refresh answers.
    setReply(R"({"status":"fail"})");
    Posted posted;
    auto second = std::make_shared<AccessNumbersManager>();
    // setup() is called directly instead of launch(), which would wait. The checks up to settle()
    // see the state while the refresh is still out.
    second->setup();
    // The stored choice is announced before the refresh starts, so listeners have a number without
    // waiting for the network.
    EXPECT_EQ(posted.names, (std::vector<std::string>{"AccessNumberSelected", "WillRefresh"}));
    EXPECT_EQ(phones(second->accessNumbers()), phones(first->accessNumbers()));
    ASSERT_TRUE(second->selected);
    // Compared by value: the second manager read its own objects from storage, so the pointers
    // differ.
    EXPECT_EQ(*second->selected, *first->selected);
    EXPECT_EQ(second->dialString(), "+1 888 555 0142,,9");
    settle(*second);

    // The contact holds the dial number.
    auto contacts = ContactStore::allContacts();
    ASSERT_EQ(contacts.size(), 1U);
    EXPECT_EQ(contacts[0].givenName, AccessNumbersManager::contactName());
    // Taken from the dial string, not from the chosen number's phone: the spaces are filtered out
    // and the commas and the 9 stay.
    EXPECT_EQ(contacts[0].phoneNumbers.at(0).stringValue, "+18885550142,,9");

    platform::NotificationCenter::defaultCenter()->post(std::string(sdk::NotificationSessionDeleted));
    world.runUntilIdle();
    EXPECT_FALSE(second->selected);
    EXPECT_FALSE(second->dialString());
    EXPECT_FALSE(platform::UserDefaults::standard()->object(AccessNumbersManager::selectedAccessNumberKey));
    EXPECT_FALSE(platform::UserDefaults::standard()->object(AccessNumbersManager::dialStringKey));
    EXPECT_TRUE(platform::UserDefaults::standard()->object(AccessNumbersManager::accessNumbersKey));
    EXPECT_TRUE(ContactStore::allContacts().empty());
}

TEST_F(AccessNumbersManagerTest, StoredValuesThatDoNotReadAreDroppedWithoutAChoice) {
    auto defaults = platform::UserDefaults::standard();
    // Both stored values are valid JSON but of the wrong shape: a list of texts, and a phone
    // number that is not a text. The failure is therefore in reading the objects, not in parsing.
    defaults->set(platform::PropertyList(platform::Data::fromString(R"(["not","numbers"])")),
                  AccessNumbersManager::accessNumbersKey);
    defaults->set(platform::PropertyList(platform::Data::fromString(R"({"phoneNumber":42})")),
                  AccessNumbersManager::selectedAccessNumberKey);
    // Readable in itself, but it must go along with the choice it belonged to.
    defaults->set(platform::PropertyList("123"), AccessNumbersManager::dialStringKey);
    // A contact left by an earlier launch, recognised by the manager's contact name. With no
    // choice to back it, setup() has to remove it.
    platform::system::Contact old;
    old.givenName = AccessNumbersManager::contactName();
    ContactStore::seed(old);
    setReply(R"({"status":"fail"})");
    Posted posted;
    auto manager = std::make_shared<AccessNumbersManager>();
    manager->setup();
    // Checked before the refresh is settled, so these results are the work of setup() alone.
    EXPECT_TRUE(manager->accessNumbers().empty());
    EXPECT_FALSE(manager->selected);
    EXPECT_TRUE(world.console().contains("[AccessNumbersManager] Failed to load the selected access number from disk: "));
    EXPECT_FALSE(defaults->object(AccessNumbersManager::selectedAccessNumberKey));
    EXPECT_FALSE(defaults->object(AccessNumbersManager::dialStringKey));
    EXPECT_TRUE(ContactStore::allContacts().empty());
    EXPECT_EQ(posted.names, std::vector<std::string>{"WillRefresh"}) << "no choice was announced";
    // Lets the refresh finish, so that none is still out when the fixture is taken down.
    settle(*manager);
}

TEST_F(AccessNumbersManagerTest, APermissionGrantedLaterWritesTheContact) {
    // Set before the launch, so neither setup() nor the choice below may write a contact.
    ContactStore::setAuthorizationStatus(ContactsAuthorizationStatus::notDetermined);
    auto manager = launch();
    manager->selectAccessNumber(manager->accessNumbers().front(), std::nullopt);
    EXPECT_TRUE(ContactStore::allContacts().empty());
    ContactStore::setAuthorizationStatus(ContactsAuthorizationStatus::authorized);
    // The test posts the change itself after setting the status. The manager must then write the
    // contact for the choice made earlier, without a new selection.
    platform::NotificationCenter::defaultCenter()->post(std::string(ContactsManager::notificationPermissionChanged));
    world.runUntilIdle();
    ASSERT_EQ(ContactStore::allContacts().size(), 1U);
}

TEST_F(AccessNumbersManagerTest, CallingDialsTheChoiceAndReportsItOnlyWhenSomethingIsDialled) {
    // callAccessNumber() takes no manager, so the choices must be made on the shared one for it to
    // find them.
    auto manager = AccessNumbersManager::shared();
    settle(*manager);
    auto events = [] { return platform::services::Leanplum::trackedEvents().size(); };
    // Counted from here, because events may already have been tracked before the first call.
    const auto before = events();
    EXPECT_FALSE(callAccessNumber()) << "nothing chosen";
    // The phone number is good, but the dial string takes precedence and filters down to nothing.
    manager->selectAccessNumber(number("+18885550142"), "no digits");
    EXPECT_FALSE(callAccessNumber()) << "an empty dial number is nothing to call";
    // Paired with a number that could be dialled, so the missing telephony is the only reason left
    // to refuse.
    platform::system::Telephony::setCanPlaceCalls(false);
    manager->selectAccessNumber(number("+18885550142"), std::nullopt);
    EXPECT_FALSE(callAccessNumber()) << "no telephony";
    // Checked after all three refusals: none of them may have tracked an event or opened a URL.
    EXPECT_EQ(events(), before);
    EXPECT_TRUE(platform::app::Application::shared()->openedURLs().empty());

    platform::system::Telephony::setCanPlaceCalls(true);
    EXPECT_TRUE(callAccessNumber());
    ASSERT_EQ(events(), before + 1);
    EXPECT_EQ(platform::services::Leanplum::trackedEvents().back().name, "main_intiate_call");
    EXPECT_EQ(platform::app::Application::shared()->openedURLs().back().absoluteString(), "tel://+18885550142");
}

// The number the automatic-recording request returns is dialled with its
// digits and signs as given; RFC 3966's visual separators ("-", ".",
// parentheses) are for reading and are not dialled; anything else a dialler
// does not take, or a number without a digit, is not dialled at all.
TEST_F(AccessNumbersManagerTest, AServiceNumberIsDialledWithItsDigitsAsGivenOrNotAtAll) {
    settle(*AccessNumbersManager::shared());
    struct Case {
        const char* number;
        const char* dialled;  // none: refused
    };
    // Unlike a dial string, a number here is not stripped of unknown characters but refused
    // because of them. "+1(888)555-0142" is dialled while "+1 (888) 555-0142" is not, the space
    // being the only difference. "+", "#*" and "-.()" hold permitted characters but no digit.
    // Commas, "*" and "#" are kept as given.
    const Case cases[] = {
        {"+18885550142", "tel://+18885550142"},
        {"+1-888-555-0142", "tel://+18885550142"},
        {"+1.888.555.0142", "tel://+18885550142"},
        {"+1 (888) 555-0142", nullptr},
        {"+1(888)555-0142", "tel://+18885550142"},
        {"+44-20-7946-0913,,2#", "tel://+442079460913,,2#"},
        {"+15555550199,,2", "tel://+15555550199,,2"},
        {"*67-555-0199", "tel://*675550199"},
        {"555 0199", nullptr},
        {"+1555/0199", nullptr},
        {"+15555550199?x=1", nullptr},
        {"+1555%20", nullptr},
        {"+1-555-%30199", nullptr},
        {"   ", nullptr},
        {"", nullptr},
        {"+", nullptr},
        {"#*", nullptr},
        {"-.()", nullptr},
        {"+1-888-555-0142;ext=1", nullptr},
    };
    auto application = platform::app::Application::shared();
    for (const auto& c : cases) {
        // Both counts are taken anew for each row, so a refused number can be shown to add neither
        // an opened URL nor a call.
        const auto opened = application->openedURLs().size();
        const auto calls = platform::system::Telephony::calls().size();
        const bool called = callNumber(c.number);
        EXPECT_EQ(called, c.dialled != nullptr) << c.number;
        // An assertion that ends the test, since back() below would be undefined on an empty list.
        ASSERT_EQ(application->openedURLs().size(), opened + (called ? 1 : 0)) << c.number;
        ASSERT_EQ(platform::system::Telephony::calls().size(), calls + (called ? 1 : 0)) << c.number;
        // The call is ended after each dialled row, so the next one does not start with a call in
        // progress.
        if (c.dialled) {
            EXPECT_EQ(application->openedURLs().back().absoluteString(), c.dialled) << c.number;
            EXPECT_EQ("tel://" + platform::system::Telephony::calls().back().dialled, c.dialled) << "what the phone dialled";
            (void)platform::system::Telephony::endCall();
        }
    }
}

}  // namespace
}  // namespace quorvo::managers

namespace quorvo::managers {
namespace {

// What a host script that only shows the list leaves behind: the shared
// manager's first refresh still out, its reply not delivered and its
// time-out armed, when the app is torn down. Everything it made goes with
// it (a sanitizer build's leak check at exit reports what does not).
TEST(AccessNumbersManagerLifetime, ARefreshStillOutWhenTheWorldEndsLeavesNothingBehind) {
    // Declared outside the inner scope so that it can be asked after the world is gone. Being
    // weak, it does not itself keep the manager alive.
    std::weak_ptr<AccessNumbersManager> made;
    {
        platform::test::World world;
        test::writeMainBundle(world, R"({"App Name Short":"Quorvo","API URL":"https://api.test/fake"})");
        // Without a network the refresh needs no server. Its failure is queued, and since nothing
        // here runs the world, it stays undelivered.
        world.updateProfile([](platform::DeviceProfile& p) { p.networkStatus = platform::NetworkPathStatus::unsatisfied; });
        // Declared after the world, so this reference is dropped before the world ends. From then
        // on only what the world or the shared instance still holds could keep the manager alive,
        // and that is what the final check rules out.
        auto manager = AccessNumbersManager::shared();
        ASSERT_TRUE(manager->isRefreshing) << "the failure waits to be delivered";
        made = manager;
    }
    EXPECT_TRUE(made.expired());
}

}  // namespace
}  // namespace quorvo::managers
