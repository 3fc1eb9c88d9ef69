// The root object, the session, the account store and the account-side
// services against the sandbox over HTTPS on loopback.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "Brasko/KeychainToUserDefaultsSynchronizer.hpp"
#include "QuorvoSDK/AccountManager.hpp"
#include "QuorvoSDK/AccountService.hpp"
#include "QuorvoSDK/ConfigService.hpp"
#include "QuorvoSDK/KeychainWrapper.hpp"
#include "QuorvoSDK/LegacySessionObject.hpp"
#include "QuorvoSDK/LockdownService.hpp"
#include "QuorvoSDK/PushService.hpp"
#include "QuorvoSDK/QuorvoSDK.hpp"
#include "QuorvoSDK/RecordingsService.hpp"
#include "QuorvoSDK/SessionService.hpp"
#include "QuorvoSDK/SettingsObject.hpp"
#include "QuorvoSDK/SettingsService.hpp"
#include "QuorvoSDK/StoredSession.hpp"
#include "QuorvoSDK/Notifications.hpp"
#include "QuorvoSDK/testing/SDKTestSupport.hpp"
#include "sandbox/testing/TrustedSandbox.hpp"
#include "platform/core/ResetHooks.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/NSKeyedArchiver.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/net/HttpTransport.hpp"
#include "platform/testing/World.hpp"
#include "sandbox/PushService.hpp"
#include "sandbox/Sandbox.hpp"

#include "platform/foundation/NlohmannJSON.hpp"

using quorvo::sandbox::test::TrustedSandbox;

using namespace quorvo::sdk;
using namespace quorvo::sdk::test;
namespace sb = quorvo::sandbox;
using namespace std::chrono_literals;

namespace {

// Written with the plus sign. Activation sends it as one escaped segment (%2B15555550123), while
// the lockdown route uses the digits alone.
constexpr const char* phone = "+15555550123";

// Gives each test a world, a running sandbox and a bundle that points at it. Tests make their own
// root, and move it to canned replies with stub and useFake when the sandbox's real answers are
// not what they need.
class SessionAccountTest : public ::testing::Test {
protected:
    void SetUp() override {
        sandbox.start(world);
        // The sandbox's address is known only once it runs. The other two use the reserved
        // .invalid domain, which does not resolve, so a root pointed there by mistake reaches no
        // server.
        writeBundle({{"API URL", sandbox->baseURL()}, {"DEV API URL", "https://staging.invalid"},
                     {"CHINESE API URL", "https://cn.invalid"}});
    }
    // Replaces the whole Info.json, so keys that are not passed again are gone; an empty list
    // gives {}. Keys and values are written unescaped. A root that already exists takes up a new
    // address only through loadAPIBaseURL.
    void writeBundle(const std::vector<std::pair<std::string, std::string>>& keys) {
        const auto dir = world.containerRoot().parent_path() / "bundle";
        std::filesystem::create_directories(dir);
        std::ofstream out(dir / "Info.json");
        out << "{";
        for (std::size_t i = 0; i < keys.size(); ++i) {
            out << (i ? "," : "") << '"' << keys[i].first << "\":\"" << keys[i].second << '"';
        }
        out << "}";
        // The stream lives to the end of the function, so it is closed by hand to have the text in
        // the file before the bundle is set.
        out.close();
        platform::Bundle::setMainBundlePath(dir);
    }

    bool pumpUntil(const std::function<bool()>& done) { return settleUntil(world, done); }
    /// Lets every transfer in flight finish.
    void drain() {
        world.runUntilIdle();
    }

    /// The code the sandbox "sent" to `number`.
    std::string issuedCode(const std::string& number) {
        // Gives an empty code when nothing was delivered, so the sign-in then fails at the
        // verification step.
        return sandbox->deliveredCode(number).value_or("");
    }

    /// Signs in through an SMS activation code and the code the sandbox sent.
    void signIn(QuorvoSDK& root) {
        // A failed ASSERT leaves only this helper, and the calling test goes on without a session.
        // A cancelled request has no callback here, so it shows as a wait that did not end.
        bool requested = false, verified = false;
        std::string failure;
        auto fail = [&](const platform::Error& e, bool) { failure = e.localizedDescription(); };
        root.session->requestActivationCode(false, phone, [&] { requested = true; }, nullptr, fail);
        ASSERT_TRUE(pumpUntil([&] { return requested || !failure.empty(); }));
        ASSERT_TRUE(requested) << failure;
        root.session->verifyActivationCode(issuedCode(phone), phone, [&] { verified = true; }, nullptr, fail);
        ASSERT_TRUE(pumpUntil([&] { return verified || !failure.empty(); }));
        ASSERT_TRUE(verified) << failure;
    }

    /// Answers `path` under the prefix "/fake" with a fixed reply; `useFake`
    /// points the root there.
    void stub(const std::string& method, const std::string& path, int status, std::string body,
              const std::string& prefix = "/fake") {
        // The handler runs long after this call has returned, so it holds its own copies of the
        // status and the body.
        sandbox->router().add(method, prefix + path, [status, body](const sb::Request&, sb::Sandbox&) {
            return sb::Response::bytes(status, "application/json", body);
        });
    }

    // Leaves "API URL" as the bundle's one key, then makes the root read it. Later requests of the
    // root go under the prefix, so the stubs they need should be in place first.
    void useFake(QuorvoSDK& root, const std::string& prefix = "/fake") {
        writeBundle({{"API URL", sandbox->baseURL() + prefix}});
        root.loadAPIBaseURL();
    }

    /// The requests the sandbox received at `path`.
    std::vector<sb::Request> receivedAt(const std::string& path) {
        // Returns copies in order of arrival. The path is compared as it was sent, with its
        // percent escapes, so a caller has to write %2B for a plus sign.
        std::vector<sb::Request> found;
        for (const auto& request : sandbox->receivedRequests()) {
            if (request.path == path) found.push_back(request);
        }
        return found;
    }

    // Declared before the sandbox, and so destroyed after it.
    platform::test::World world;
    TrustedSandbox sandbox;
};

TEST_F(SessionAccountTest, BaseURLFollowsTheDeveloperModeAndSwitchesLater) {
    auto defaults = platform::UserDefaults::standard();
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"production", sandbox->baseURL()},
        {"staging", "https://staging.invalid"},
        {"chinese", "https://cn.invalid"},
        {"no-such-mode", sandbox->baseURL()},
    };
    auto root = QuorvoSDK::make();
    for (const auto& [mode, expected] : cases) {
        defaults->set(platform::PropertyList(mode), QuorvoSDK::developerModeKey);
        // The same root is used for all four modes, so each reload must replace the address of the
        // mode before. A mode the root does not know falls back to the production address.
        root->loadAPIBaseURL();
        EXPECT_EQ(root->apiBaseURL(), expected) << mode;
    }
    writeBundle({});
    root->loadAPIBaseURL();
    // The mode is still "no-such-mode" and the bundle has no address left: the stored value is
    // then present but empty, not missing.
    EXPECT_EQ(root->storedAPIBaseURL(), std::optional<std::string>(""));
}

TEST_F(SessionAccountTest, TheSharedRootAndAccountStoreAreCreatedOnce) {
    auto root = QuorvoSDK::shared();
    EXPECT_EQ(QuorvoSDK::shared(), root);
    EXPECT_EQ(root->isFirstAppOpenSinceInstall, std::optional<bool>(true));
    auto store = AccountManager::shared();
    EXPECT_EQ(AccountManager::shared(), store);
    EXPECT_TRUE(root->account->onSessionDeleted) << "the store installed its hooks on the shared root";
    // Asked once more after the account store was made, to show that the store used the existing
    // root and did not bring in another.
    EXPECT_EQ(QuorvoSDK::shared(), root);
}

TEST_F(SessionAccountTest, FirstOpenDropsAStaleSessionQuietlyAndTheSecondLaunchKeepsIt) {
    // On iOS a keychain item can outlive the removal of the app, while its user defaults do not.
    // This sets up that state: a stored session in a world where the app has not run yet.
    KeychainWrapper::set(StoredSession::archive(SessionObject("left-behind")), SessionService::keychainSessionKey);
    NotificationCounter deleted(NotificationSessionDeleted);

    auto first = QuorvoSDK::make();
    EXPECT_EQ(first->isFirstAppOpenSinceInstall, std::optional<bool>(true));
    EXPECT_EQ(first->currentSession(), nullptr);
    EXPECT_FALSE(KeychainWrapper::data(SessionService::keychainSessionKey));
    EXPECT_TRUE(platform::UserDefaults::standard()->string(QuorvoSDK::installationIDKey));
    auto flag = QuorvoSDK::userDefaultsObject(QuorvoSDK::legacyLegalUpdateKey);
    ASSERT_TRUE(flag);
    // get_if gives null when the stored value is no boolean; the fallback to true then fails the
    // check, so this passes only for a real false.
    EXPECT_EQ(flag->get_if<bool>() ? *flag->get_if<bool>() : true, false);
    // The stale session goes without the notification a logout posts.
    EXPECT_EQ(deleted.count, 0);

    // Only the session is put back. The user defaults stay as the first make left them, and the
    // second make then counts as a later launch and loads it.
    KeychainWrapper::set(StoredSession::archive(SessionObject("kept")), SessionService::keychainSessionKey);
    auto second = QuorvoSDK::make();
    EXPECT_EQ(second->isFirstAppOpenSinceInstall, std::optional<bool>(false));
    ASSERT_NE(second->currentSession(), nullptr);
    EXPECT_EQ(second->currentSession()->token, "kept");
}

TEST_F(SessionAccountTest, ALegacySessionArchiveFailsToLoadAndIsDeleted) {
    auto legacy = std::make_shared<LegacySessionObject>();
    legacy->token = "old";
    // Archived straight from the legacy class, not through StoredSession::archive, so the loader
    // meets an item of a type it does not accept.
    KeychainWrapper::set(platform::NSKeyedArchiver::archivedData(legacy), SessionService::keychainSessionKey);
    // An empty weak context is enough, because loading a stored session works without a root.
    SessionService service{std::weak_ptr<SDKContext>()};
    EXPECT_EQ(service.loadStoredSession(), nullptr);
    EXPECT_TRUE(world.console().contains(SessionService::loadFailedLine));
    // The item is removed as well, so the next launch does not run into the same failure.
    EXPECT_FALSE(KeychainWrapper::data(SessionService::keychainSessionKey));
}

TEST_F(SessionAccountTest, ActivationAdoptsASessionInOrderAndLogoutRemovesItEverywhere) {
    auto root = QuorvoSDK::make();
    auto manager = AccountManager::make(root);
    int lockdownChecks = 0;
    // Stands in for the real check and counts how often the manager asks for it.
    manager->lockdownCheck = [&] { ++lockdownChecks; };

    // At the created notification the session is stored and the fan-out ran.
    bool storedAtNotification = false;
    auto token = platform::NotificationCenter::defaultCenter()->addObserver(
        std::string(NotificationSessionCreated), nullptr, [&](const platform::Notification&) {
            // Looked up inside the observer, because after sign-in has finished the keychain would
            // hold the session whatever the order had been.
            storedAtNotification = KeychainWrapper::data(SessionService::keychainSessionKey).has_value();
        });
    signIn(*root);
    // The observer writes to a local and must not run again once its one answer has been taken.
    platform::NotificationCenter::defaultCenter()->removeObserver(token);
    EXPECT_TRUE(storedAtNotification);
    EXPECT_TRUE(platform::UserDefaults::standard()->boolValue(SessionService::keyHasEverCreatedSession));

    // The account refresh of the new session, then the lockdown check.
    ASSERT_TRUE(pumpUntil([&] { return lockdownChecks == 1; }));
    // The settings refresh of the fan-out: the demo account has beep tones on.
    ASSERT_TRUE(pumpUntil([&] { return root->settings->settings != nullptr; }));
    EXPECT_EQ(root->settings->settings->beepTones, std::optional<bool>(true));
    ASSERT_TRUE(manager->info);
    EXPECT_EQ(manager->info->phoneNumber, phone);
    // The refreshed account is both in memory and stored, so that a later launch can read it
    // before any reply.
    ASSERT_TRUE(AccountManager::loadStoredInfo());
    EXPECT_EQ(AccountManager::loadStoredInfo()->phoneNumber, phone);
    // Copied while the session exists; the scan of the console at the end needs it after the
    // logout.
    const auto sessionToken = *root->currentSession()->token;

    // The mirror holds a copy of the session item before logout.
    brasko::KeychainToUserDefaultsSynchronizer mirror("0123456789abcdef0123456789abcdef",
                                                      platform::UserDefaults::standard(), {});
    mirror.synchronize();
    auto mirrored = [] {
        // A missing dictionary counts as not mirrored.
        auto items = platform::UserDefaults::standard()->dictionary(
            brasko::KeychainToUserDefaultsSynchronizer::userDefaultsKey);
        return items && items->contains(std::string(SessionService::keychainSessionKey));
    };
    // Confirms that there is a copy to remove; without it the same check after the logout would
    // prove nothing.
    EXPECT_TRUE(mirrored());

    NotificationCounter deleted(NotificationSessionDeleted);
    root->deleteSession();
    EXPECT_EQ(deleted.count, 1);
    EXPECT_EQ(root->currentSession(), nullptr);
    EXPECT_FALSE(KeychainWrapper::data(SessionService::keychainSessionKey));
    // The copy is gone without another synchronize. If it stayed, the mirror's run at the next
    // launch could bring the session back.
    EXPECT_FALSE(mirrored());
    EXPECT_EQ(manager->info, nullptr);
    EXPECT_EQ(AccountManager::loadStoredInfo(), nullptr);
    EXPECT_EQ(root->settings->settings, nullptr);
    root->deleteSession();  // signed out: nothing more
    EXPECT_EQ(deleted.count, 1);
    // Logging out does not take back the note that a session once existed on this device.
    EXPECT_TRUE(platform::UserDefaults::standard()->boolValue(SessionService::keyHasEverCreatedSession));

    // The next launch: the mirror runs again and the user stays signed out.
    drain();
    // The transfers were drained first, so no reply of the old run arrives after the shared state
    // has been reset.
    platform::runResetHooks();
    mirror.synchronize();
    auto relaunched = QuorvoSDK::make();
    EXPECT_EQ(relaunched->currentSession(), nullptr);

    // The app's lines; the sandbox, playing the phone network, logs the SMS
    // it sends under its own subsystem.
    for (const auto& line : world.console().lines()) {
        if (line.subsystem == "Sandbox") continue;
        EXPECT_EQ(line.text.find(sessionToken), std::string::npos) << line.text;
        // Searched without the country code, so the number is found whether or not it was logged
        // with +1 in front.
        EXPECT_EQ(line.text.find("5555550123"), std::string::npos) << line.text;
    }
}

// Whose memos on the device are seen: nobody's while signed out and while a
// new session's account is not known yet, then that account's.
TEST_F(SessionAccountTest, TheAccountStoreTellsWhoseMemosAreSeen) {
    auto root = QuorvoSDK::make();
    auto manager = AccountManager::make(root);
    EXPECT_EQ(root->recordings->localOwner(), std::nullopt);
    signIn(*root);
    ASSERT_TRUE(pumpUntil([&] { return manager->info != nullptr; }));
    ASSERT_TRUE(manager->info->id);
    EXPECT_EQ(root->recordings->localOwner(), manager->info->id);

    // The next launch knows it from the stored record at once.
    const auto id = manager->info->id;
    // Cleared by hand, so the id seen next can only come from the new manager reading the stored
    // record.
    root->recordings->setLocalOwner(std::nullopt);
    manager = AccountManager::make(root);
    EXPECT_EQ(root->recordings->localOwner(), id);

    // A session adopted over this one is nobody's until its account arrives.
    root->sessionDidCreate();
    // Checked before the world runs, while the account reply cannot have been handled: the old
    // owner is dropped at once, not when the new account arrives.
    EXPECT_EQ(root->recordings->localOwner(), std::nullopt);
    ASSERT_TRUE(pumpUntil([&] { return root->recordings->localOwner() == id; }));

    root->deleteSession();
    EXPECT_EQ(root->recordings->localOwner(), std::nullopt);
    drain();  // the configuration refresh that logout starts
}

// A session adopted over another user's takes nothing of theirs: while its
// own account cannot be read, the next launch sees nobody's memos rather
// than the previous user's.
TEST_F(SessionAccountTest, ASessionAdoptedOverAnotherDoesNotInheritItsStoredAccount) {
    auto root = QuorvoSDK::make();
    auto manager = AccountManager::make(root);
    signIn(*root);
    ASSERT_TRUE(pumpUntil([&] { return manager->info != nullptr; }));
    ASSERT_TRUE(manager->info->id);
    ASSERT_NE(AccountManager::loadStoredInfo(), nullptr);

    // The account route is made to fail, so the new session's owner stays unknown for the rest of
    // the test.
    stub("GET", "/v3/account", 500, "{}");
    useFake(*root);
    // Replacing current and running the creation steps by hand is a sign-in over an existing
    // session, with no logout between to clear the first user's data.
    root->session->current = std::make_shared<SessionObject>("someone-else");
    root->sessionDidCreate();
    drain();
    // A 500 on the account leaves the session in place, so the missing owner below is not the
    // result of a sign-out.
    ASSERT_NE(root->currentSession(), nullptr);
    EXPECT_EQ(root->recordings->localOwner(), std::nullopt);
    // The first user's record is already deleted, which is why the manager made next finds nobody.
    EXPECT_EQ(AccountManager::loadStoredInfo(), nullptr);

    manager = AccountManager::make(root);  // the next launch
    EXPECT_EQ(root->recordings->localOwner(), std::nullopt);
    drain();
}

TEST_F(SessionAccountTest, AnAccountRefusalSignsOutAndALateReplyIsNotApplied) {
    auto root = QuorvoSDK::make();
    signIn(*root);
    auto manager = AccountManager::make(root);  // refreshes at creation
    ASSERT_TRUE(pumpUntil([&] { return manager->info != nullptr; }));

    // A refresh whose session ends before the reply arrives changes nothing.
    manager->info.reset();
    AccountManager::deleteStoredInfo();
    int cancelled = 0;
    manager->refresh(nullptr, [&] { ++cancelled; }, nullptr);
    // The session is swapped before the world runs, so the reply belongs to a session that is no
    // longer current. The refresh then ends through its cancel callback and stores nothing.
    root->session->current = std::make_shared<SessionObject>("someone-else");
    ASSERT_TRUE(pumpUntil([&] { return cancelled == 1; }));
    EXPECT_EQ(manager->info, nullptr);
    EXPECT_EQ(AccountManager::loadStoredInfo(), nullptr);

    // A 401 without the session-invalid code reaches the services' own
    // handling: logged, and the session is deleted. The fan-out's account
    // refresh and settings refresh both read "/v3/account"; whichever reply
    // comes first signs out, and the other one is then no longer applied.
    stub("GET", "/v3/account", 401, "{}");
    useFake(*root);
    NotificationCounter deleted(NotificationSessionDeleted);
    root->sessionDidCreate();
    ASSERT_TRUE(pumpUntil([&] { return deleted.count == 1; }));
    // Lets the second of the two refreshes finish, so the next check shows that it did not sign
    // out again.
    drain();
    EXPECT_EQ(deleted.count, 1);
    EXPECT_EQ(root->currentSession(), nullptr);
    const bool accountLogged =
        world.console().contains("[QuorvoSDK.AccountService] Failed to refresh account: 401 Error");
    const bool settingsLogged = world.console().contains(std::string(SettingsService::refreshFailedPrefix) + "401");
    // Only the refresh whose refusal signed the user out is certain to log, and which one that is
    // depends on the order of the replies, so either line will do.
    EXPECT_TRUE(accountLogged || settingsLogged);
}

TEST_F(SessionAccountTest, BadRepliesGiveTheirOwnMessages) {
    auto root = QuorvoSDK::make();
    // One canned reply and the error it must become. The call receives the failure callback and
    // passes it to the operation under test; the other callbacks stay null.
    struct Case {
        std::string name;
        std::string method, route;  // route under the case's own prefix
        int status;
        std::string body;
        std::function<void(Request::FailureCallback)> call;
        std::string message;
        // Zero in most rows; the two activation requests refused with a 400 carry that status as
        // their code.
        long code;
    };
    const std::vector<Case> cases = {
        {"empty login", "POST", "/v3/login", 200, "",
         [&](auto f) { root->session->login("c", std::nullopt, std::nullopt, nullptr, nullptr, f); },
         "Response did not include a token", 0},
        {"non-UTF-8 login", "POST", "/v3/login", 200, std::string("\xff\xfe", 2),
         [&](auto f) { root->session->login("c", std::nullopt, std::nullopt, nullptr, nullptr, f); },
         "Failed to convert the response to a string", 0},
        {"login 500", "POST", "/v3/login", 500, "",
         [&](auto f) { root->session->login("c", std::nullopt, std::nullopt, nullptr, nullptr, f); }, "500 Error",
         0},
        {"non-UTF-8 400", "GET", "/v3/activate/{p}/sms", 400, std::string("\xff\xfe", 2),
         [&](auto f) { root->session->requestActivationCode(false, phone, nullptr, nullptr, f); },
         "Invalid phone number", 400},
        {"server's 400 text", "GET", "/v3/activate/{p}/call", 400, "Numbers of this country are not served",
         [&](auto f) { root->session->requestActivationCode(true, phone, nullptr, nullptr, f); },
         "Numbers of this country are not served", 400},
        {"activation 503", "GET", "/v3/activate/{p}/sms", 503, "",
         [&](auto f) { root->session->requestActivationCode(false, phone, nullptr, nullptr, f); },
         "Something wrong happened", 0},
        {"no token", "POST", "/v3/login/firebase", 200, R"({"nottoken":"x"})",
         [&](auto f) { root->session->loginWithFirebase("id", "pp", "tos", nullptr, nullptr, f); },
         "The response from the API could not be JSON decoded", 0},
        {"identity login 401", "POST", "/v3/login/firebase", 401, "",
         [&](auto f) { root->session->loginWithFirebase("id", "pp", "tos", nullptr, nullptr, f); },
         "Invalid activation code", 0},
        {"wrong code", "POST", "/v3/activate/{p}", 401, "",
         [&](auto f) { root->session->verifyActivationCode("000000", phone, nullptr, nullptr, f); },
         "Invalid activation code", 0},
        // A code outside ASCII is still sent (the body is UTF-8 text).
        {"non-ASCII code", "POST", "/v3/activate/{p}", 401, "",
         [&](auto f) { root->session->verifyActivationCode("\u0661\u0662\u0663", phone, nullptr, nullptr, f); },
         "Invalid activation code", 0},
        {"verify 500", "POST", "/v3/activate/{p}", 500, R"({"token":"t"})",
         [&](auto f) { root->session->verifyActivationCode("123456", phone, nullptr, nullptr, f); }, "500 Error",
         0},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        // Several rows answer the same route differently, POST /v3/login three times over, so each
        // row gets its own prefix and its own stub.
        const std::string prefix = "/case" + std::to_string(i);
        stub(c.method, c.route, c.status, c.body, prefix);
        useFake(*root, prefix);
        std::optional<platform::Error> error;
        c.call([&](const platform::Error& e, bool timedOut) {
            error = e;
            EXPECT_FALSE(timedOut);
        });
        ASSERT_TRUE(pumpUntil([&] { return error.has_value(); })) << c.name;
        EXPECT_EQ(error->localizedDescription(), c.message) << c.name;
        EXPECT_EQ(error->code(), c.code) << c.name;
        EXPECT_EQ(error->domain(), "QuorvoSDK.SessionService") << c.name;
    }
    // None of the replies signed the user in, not even the 500 whose body carries a token.
    EXPECT_EQ(root->currentSession(), nullptr);
    // Case 9, counted from zero, is the non-ASCII code. A row inserted before it shifts the number
    // in this path.
    const auto sent = receivedAt("/case9/v3/activate/%2B15555550123");
    ASSERT_EQ(sent.size(), 1u);
    // The three digits go out as plain UTF-8, neither refused nor written as JSON escapes.
    EXPECT_EQ(sent[0].body, "{\"code\":\"\u0661\u0662\u0663\"}");
}

TEST_F(SessionAccountTest, TheSandboxLoginTakesTheLatestActivationCode) {
    auto root = QuorvoSDK::make();
    int requested = 0;
    // The first number asks again at the end, so the latest request and the last new number
    // differ, and the login must land on +15555550100.
    for (const char* number : {"+15555550100", "+15555550199", "+15555550100"}) {
        root->session->requestActivationCode(false, number, [&] { ++requested; }, nullptr, nullptr);
        // Read after the call, on the condition that the callback waits for the world to run. Had
        // it run at once, the expected count would be one too high and the wait would fail.
        const int expected = requested + 1;
        ASSERT_TRUE(pumpUntil([&] { return requested == expected; })) << number;
        world.advance(std::chrono::seconds(30));  // a number's codes go out 30 s apart
    }
    bool loggedIn = false;
    // The login carries a code but no phone number, so the account fetched afterwards tells whose
    // it was.
    root->session->login("123456", std::nullopt, std::nullopt, [&] { loggedIn = true; }, nullptr, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return loggedIn; }));
    std::shared_ptr<AccountInfoObject> account;
    root->account->fetchAccount([&](auto a) { account = a; }, nullptr, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return account != nullptr; }));
    EXPECT_EQ(account->phoneNumber, "+15555550100");
}

TEST_F(SessionAccountTest, ALoginAdoptsTheWholeBodyAsTokenInTheAdoptionOrder) {
    // The body is a single space: it is not empty, so it is a token, and it must be kept
    // untrimmed.
    stub("POST", "/v3/login", 200, " ");
    auto root = QuorvoSDK::make();
    useFake(*root);
    std::vector<std::string> steps;
    root->account->onSessionCreated = [&] {
        // Records at the moment of the hook whether the session was already in the keychain, so a
        // wrong order shows as its own step name.
        steps.push_back(KeychainWrapper::data(SessionService::keychainSessionKey) ? "fan-out" : "fan-out unstored");
    };
    auto token = platform::NotificationCenter::defaultCenter()->addObserver(
        std::string(NotificationSessionCreated), nullptr,
        [&](const platform::Notification&) { steps.push_back("notification"); });
    std::string failure;
    root->session->login("654321", std::string("tos-hash"), std::string("pp-hash"),
                         [&] { steps.push_back("success"); }, nullptr,
                         [&](const platform::Error& e, bool) { failure = e.localizedDescription(); });
    ASSERT_TRUE(pumpUntil([&] { return steps.size() == 3 || !failure.empty(); })) << failure;
    platform::NotificationCenter::defaultCenter()->removeObserver(token);
    // The session is stored first, then the account hook runs, then the notification is posted,
    // and the caller's success callback comes last.
    EXPECT_EQ(steps, (std::vector<std::string>{"fan-out", "notification", "success"}));
    ASSERT_NE(root->currentSession(), nullptr);
    EXPECT_EQ(root->currentSession()->token, " ");

    const auto sent = receivedAt("/fake/v3/login");
    ASSERT_EQ(sent.size(), 1u);
    const auto body = nlohmann::json::parse(sent[0].body);
    // Compared as parsed JSON, so the order of the keys does not matter while a missing or
    // additional field fails.
    EXPECT_EQ(body, (nlohmann::json{{"code", "654321"}, {"tos_hash", "tos-hash"}, {"pp_hash", "pp-hash"}}));
}

TEST_F(SessionAccountTest, ARefreshedIdReachesTheBridgeEvenAfterTheStoreIsGone) {
    // An account reply without an id is still a valid account; the id is then reported as absent.
    stub("GET", "/v3/account", 200, "{}");
    auto root = QuorvoSDK::make();
    useFake(*root);
    auto manager = AccountManager::make(root);  // signed out: no refresh yet
    // Set after the manager was made, so the two refreshes below are the ones that reach the sink
    // and can be counted.
    root->session->current = std::make_shared<SessionObject>("t");
    std::vector<std::optional<std::string>> ids;
    manager->accountIdSink = [&](const std::optional<std::string>& id) { ids.push_back(id); };

    std::shared_ptr<AccountInfoObject> first;
    manager->refresh([&](auto record) { first = record; }, nullptr, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return first != nullptr; }));
    EXPECT_EQ(first->id, std::nullopt);
    ASSERT_NE(manager->info, nullptr);
    EXPECT_EQ(ids.size(), 1u);

    std::shared_ptr<AccountInfoObject> second;
    manager->refresh([&](auto record) { second = record; }, nullptr, nullptr);
    // The store is dropped while its second refresh is still under way; the reply must still reach
    // both the caller and the sink.
    manager.reset();
    ASSERT_TRUE(pumpUntil([&] { return second != nullptr; }));
    // One entry for each refresh: a missing id is passed on as nullopt, not skipped.
    EXPECT_EQ(ids, (std::vector<std::optional<std::string>>{std::nullopt, std::nullopt}));
}

TEST_F(SessionAccountTest, BannerRepliesAreJudgedByTheirStatusFieldOnly) {
    // The refresh scheduled at creation runs signed out, against a 500 whose
    // body says "pass": a valid, empty configuration.
    stub("GET", "/v3/banner", 500, R"({"status":"pass"})");
    auto root = QuorvoSDK::make();
    // Creating the root only schedules the first refresh, so moving it to the stub before the
    // world runs is early enough.
    useFake(*root);
    NotificationCounter updated(NotificationConfigUpdated);
    ASSERT_TRUE(pumpUntil([&] { return updated.count == 1; }));
    ASSERT_TRUE(root->config->config);
    EXPECT_EQ(root->config->config->banner, ConfigObject::Banner{});
    ASSERT_TRUE(ConfigService::loadStoredConfig());
    const auto sent = receivedAt("/fake/v3/banner");
    ASSERT_EQ(sent.size(), 1u);
    // Signed out, the request goes without a token.
    EXPECT_EQ(sent[0].queryValue("token"), std::nullopt);

    // The reverse case: HTTP 200 with a body that says "fail", which must end in the failure
    // callback with the body's own message.
    stub("GET", "/v3/banner", 200, R"({"status":"fail","error":{"code":3,"message":"Nope"}})", "/fail");
    useFake(*root, "/fail");
    const auto before = root->config->config;
    std::optional<platform::Error> error;
    root->config->refresh(nullptr, nullptr, [&](const platform::Error& e, bool) { error = e; });
    ASSERT_TRUE(pumpUntil([&] { return error.has_value(); }));
    EXPECT_EQ(error->localizedDescription(), "Nope");
    EXPECT_EQ(error->domain(), "QuorvoSDK.ConfigService");
    // The failed refresh leaves the previous configuration in place and posts no further update.
    EXPECT_EQ(root->config->config, before);
    EXPECT_EQ(updated.count, 1);
}

TEST_F(SessionAccountTest, APhoneNumberIsOnePercentEncodedPathSegment) {
    auto root = QuorvoSDK::make();
    bool done = false;
    // The number is not a valid one, so the wait ends through the failure callback, the only one
    // given.
    root->session->requestActivationCode(true, "+1 555/../x?y", nullptr, nullptr,
                                         [&](const platform::Error&, bool) { done = true; });
    ASSERT_TRUE(pumpUntil([&] { return done; }));
    bool seen = false;
    for (const auto& request : sandbox->receivedRequests()) {
        // With start position 0, rfind can match at the beginning only, which makes this a test
        // for the prefix.
        if (request.path.rfind("/v3/activate/", 0) == 0) {
            // The plus becomes %2B, the space %20, both slashes %2F and the question mark %3F. The
            // dots stay, but with the slashes escaped they are no segment of their own.
            EXPECT_EQ(request.path, "/v3/activate/%2B1%20555%2F..%2Fx%3Fy/call");
            seen = true;
        }
    }
    // The loop checks nothing if no activation request arrived, so its having found one is checked
    // separately.
    EXPECT_TRUE(seen);
}

TEST_F(SessionAccountTest, LockdownAnswersPerStoredPhoneNumber) {
    auto root = QuorvoSDK::make();
    std::optional<bool> answer;
    std::string failure;
    auto fail = [&](const platform::Error& e, bool) { failure = e.localizedDescription(); };
    root->lockdown->fetchLockdownState([&](bool locked) { answer = locked; }, nullptr, fail);
    EXPECT_EQ(answer, std::optional<bool>(true));  // no stored account: at once

    auto info = std::make_shared<AccountInfoObject>();
    info->phoneNumber = phone;
    // The lockdown query takes the phone number from this stored record, so no sign-in is needed
    // for it.
    AccountManager::storeInfo(info);
    // Cleared so that the answer of the call before cannot end the next wait.
    answer.reset();
    root->lockdown->fetchLockdownState([&](bool locked) { answer = locked; }, nullptr, fail);
    ASSERT_TRUE(pumpUntil([&] { return answer.has_value() || !failure.empty(); }));
    EXPECT_EQ(answer, std::optional<bool>(false)) << failure;

    stub("GET", "/v3/lockdown/15555550123", 200, R"({"is_locked_down":null})");
    useFake(*root);
    answer.reset();
    root->lockdown->fetchLockdownState([&](bool locked) { answer = locked; }, nullptr, fail);
    ASSERT_TRUE(pumpUntil([&] { return answer.has_value() || !failure.empty(); }));
    // A null value is reported as a failure with its own message and is not read as "not locked".
    EXPECT_EQ(failure, LockdownService::noValueMessage);
}

TEST_F(SessionAccountTest, AccountOperationsConsentEmailDeleteBannerAndPush) {
    auto root = QuorvoSDK::make();
    NotificationCounter configUpdated(NotificationConfigUpdated);
    // The refresh scheduled at creation runs without a session.
    ASSERT_TRUE(pumpUntil([&] { return configUpdated.count == 1; }));
    ASSERT_TRUE(root->config->config);
    EXPECT_EQ(root->config->config->banner.identifier, "welcome-1");
    auto stored = ConfigService::loadStoredConfig();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->banner, root->config->config->banner);

    // A phone the push service issued a token and key to, proving it holds
    // the token for the session it uploads it with.
    const auto device = sb::registerPushDevice(*sandbox);
    int pushQueries = 0;
    root->push->tokenQuery = [&](PushService::TokenCompletion done) {
        ++pushQueries;
        done(device.token, std::nullopt);
    };
    root->push->proofQuery = [&](const std::string& token, const std::string& session) {
        return sb::devicePushProof(device.key, token, pushQueries, session);
    };
    root->push->sendPushToken();
    EXPECT_EQ(pushQueries, 0);  // signed out: nothing asked, nothing sent

    bool consented = false;
    // Sent before signing in: consent goes by the phone number and needs no session.
    root->account->updateConsent("pp", "tos", phone, [&] { consented = true; }, nullptr, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return consented; }));

    signIn(*root);
    int invalid = 0;
    bool emailSet = false;
    // The addresses have a one-letter ending, a leading space, a trailing newline and no at sign.
    // They are refused at once: the count is checked without letting the world run.
    for (const char* bad : {"a@b.c", " a@b.co", "me@example.com\n", "no-at-sign"}) {
        root->account->updateEmail(std::string(bad), nullptr, [&] { ++invalid; }, nullptr, nullptr);
    }
    EXPECT_EQ(invalid, 4);
    root->account->updateEmail(std::string("me@example.com"), [&] { emailSet = true; }, nullptr, nullptr, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return emailSet; }));

    std::shared_ptr<AccountInfoObject> account;
    // Fetched anew, so the address seen is the one the sandbox stored, not a value kept by the
    // client.
    root->account->fetchAccount([&](auto a) { account = a; }, nullptr, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return account != nullptr; }));
    EXPECT_EQ(account->email, "me@example.com");
    EXPECT_EQ(account->phoneNumber, phone);

    root->push->sendPushToken();
    // The token is asked for during the call itself; the upload follows later, and the wait below
    // looks for its row in the sandbox's database.
    EXPECT_EQ(pushQueries, 1);
    ASSERT_TRUE(pumpUntil([&] {
        return sandbox->database().queryOne("SELECT token_digest FROM app_push_tokens").has_value();
    }));
    // The messaging SDK's error is printed in its full printed form.
    root->push->tokenQuery = [](PushService::TokenCompletion done) {
        done(std::nullopt, platform::Error("FIRMessagingErrorDomain", 7));
    };
    root->push->sendPushToken();
    // The query above completes at once, so its error line is on the console without running the
    // world.
    const auto lines = world.console().texts();
    EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                           [](const std::string& line) {
                               return line.starts_with(
                                   "Error fetching remote instance ID: Error Domain=FIRMessagingErrorDomain Code=7");
                           }),
              lines.end());

    stub("DELETE", "/v3/account", 204, "");
    useFake(*root);
    std::optional<platform::Error> error;
    // Here a 204 arrives through the failure callback, with the status as both code and message.
    root->account->deleteAccount(nullptr, nullptr, [&](const platform::Error& e, bool) { error = e; });
    ASSERT_TRUE(pumpUntil([&] { return error.has_value(); }));
    EXPECT_EQ(error->code(), 204);
    EXPECT_EQ(error->localizedDescription(), "204 Error");
}

TEST_F(SessionAccountTest, AccountRepliesGiveTheirOwnMessagesAndCodes) {
    auto root = QuorvoSDK::make();
    // Set directly, without the creation steps, so no account refresh of their own mixes with the
    // cases.
    root->session->current = std::make_shared<SessionObject>("t");
    struct Case {
        std::string name;
        std::string method, route;
        int status;
        std::string body;
        std::function<void(Request::FailureCallback)> call;
        // Only the beginning is compared, because the JSON error goes on with the decoder's own
        // details.
        std::string messageStart;
        // Fetching the account reports the HTTP status as code, even a 200 whose body is no JSON;
        // the consent and e-mail rows report 0.
        long code;
        std::string domain = "QuorvoSDK.AccountService";
    };
    const std::string notUTF8("\xff\xfe", 2);
    const std::vector<Case> cases = {
        {"consent 201, empty body", "PUT", "/v3/consent", 201, "",
         [&](auto f) { root->account->updateConsent("pp", "tos", phone, nullptr, nullptr, f); }, "", 0},
        {"consent 400, not UTF-8", "PUT", "/v3/consent", 400, notUTF8,
         [&](auto f) { root->account->updateConsent("pp", "tos", phone, nullptr, nullptr, f); }, "400 Error", 0},
        {"account 500", "GET", "/v3/account", 500, "{}",
         [&](auto f) { root->account->fetchAccount(nullptr, nullptr, f); }, "500 Error", 500},
        {"account not JSON", "GET", "/v3/account", 200, "<html>",
         [&](auto f) { root->account->fetchAccount(nullptr, nullptr, f); },
         "The response from the API could not be JSON decoded: ", 200},
        {"e-mail 400 text", "PUT", "/v3/email", 400, "Address taken",
         [&](auto f) { root->account->updateEmail(std::string("me@example.com"), nullptr, nullptr, nullptr, f); },
         "Address taken", 0},
        {"e-mail 400, not UTF-8", "PUT", "/v3/email", 400, notUTF8,
         [&](auto f) { root->account->updateEmail(std::nullopt, nullptr, nullptr, nullptr, f); },
         "We did not get a 200, or an error message", 0},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        const std::string prefix = "/acct" + std::to_string(i);
        stub(c.method, c.route, c.status, c.body, prefix);
        useFake(*root, prefix);
        std::optional<platform::Error> error;
        c.call([&](const platform::Error& e, bool) { error = e; });
        ASSERT_TRUE(pumpUntil([&] { return error.has_value(); })) << c.name;
        EXPECT_TRUE(error->localizedDescription().starts_with(c.messageStart)) << c.name << ": "
                                                                               << error->localizedDescription();
        // Any text starts with an empty string, so the row that expects an empty message needs
        // this exact check.
        if (c.messageStart.empty()) {
            EXPECT_EQ(error->localizedDescription(), "") << c.name;
        }
        EXPECT_EQ(error->code(), c.code) << c.name;
        EXPECT_EQ(error->domain(), c.domain) << c.name;
    }
    // The consent's number is one escaped query value; no address sends {}.
    const auto consent = receivedAt("/acct0/v3/consent");
    ASSERT_EQ(consent.size(), 1u);
    EXPECT_EQ(consent[0].queryValue("phone_number"), std::optional<std::string>(phone));
    // The prefix carries the row's index: 5 is the e-mail update without an address, and 0 above
    // is the consent. Moving rows changes both.
    const auto emptyEmail = receivedAt("/acct5/v3/email");
    ASSERT_EQ(emptyEmail.size(), 1u);
    EXPECT_EQ(emptyEmail[0].body, "{}");

    // A 200 e-mail reply without "email" fails with the decoder's own error.
    stub("PUT", "/v3/email", 200, "{}", "/acct-decoder");
    useFake(*root, "/acct-decoder");
    std::optional<platform::Error> error;
    root->account->updateEmail(std::nullopt, nullptr, nullptr, nullptr,
                               [&](const platform::Error& e, bool) { error = e; });
    ASSERT_TRUE(pumpUntil([&] { return error.has_value(); }));
    // The domain differs from the service's own, which shows that the decoder's error was passed
    // on unwrapped.
    EXPECT_NE(error->domain(), "QuorvoSDK.AccountService");
}

TEST_F(SessionAccountTest, InvalidCallNoticeIsCountedForTheStoredAccountOnly) {
    stub("POST", "/api", 200, R"({"response":[{"success":true}]})");
    writeBundle({{"API URL", sandbox->baseURL()}, {"LeanplumAppID", "app"}, {"LeanplumProductionKey", "key"}});
    // The accessor returns a reference to shared state that outlives this test, so it has to be
    // cleared again below.
    AccountService::engagementServiceBaseURL() = sandbox->baseURL() + "/fake";
    auto root = QuorvoSDK::make();
    // Drops the lines printed while the root was made, so the check below sees only what the call
    // itself prints.
    world.console().clear();
    root->account->trackInvalidCallShown();  // no stored account
    drain();
    EXPECT_TRUE(world.console().texts().empty());

    auto info = std::make_shared<AccountInfoObject>();
    info->phoneNumber = phone;
    AccountManager::storeInfo(info);
    root->account->trackInvalidCallShown();
    // The result is kept instead of asserted on the spot: a failed ASSERT leaves the test at once,
    // and the shared address would then stay set for the tests after it.
    const bool printed = pumpUntil([&] { return world.console().contains("ResponseObject(success: true)"); });
    AccountService::engagementServiceBaseURL().clear();
    ASSERT_TRUE(printed);
    bool sent = false;
    for (const auto& request : sandbox->receivedRequests()) {
        if (request.path == "/fake/api") {
            EXPECT_EQ(request.queryValue("action"), std::optional<std::string>("setUserAttributes"));
            // The body asks for an increment by one rather than sending a total, so the count
            // itself is kept by the service.
            EXPECT_NE(request.body.find(R"("userAttributeValuesToIncrement":{"shown_invalid_call":1})"),
                      std::string::npos) << request.body;
            sent = true;
        }
    }
    EXPECT_TRUE(sent);
}

}  // namespace
