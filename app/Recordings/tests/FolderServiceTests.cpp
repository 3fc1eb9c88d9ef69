// The lists endpoints against the sandbox over HTTPS: verbs, paths and
// bodies as sent; only 200 succeeds; membership changes post a changed copy
// of the call; ids cannot leave their path segment; a cancelled or failed
// request posts nothing.
#include <gtest/gtest.h>

#include "platform/foundation/NlohmannJSON.hpp"

#include "QuorvoRecordings/FolderService.hpp"
#include "QuorvoRecordings/ListNotifications.hpp"
#include "QuorvoSDK/testing/SDKTestSupport.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/testing/World.hpp"
#include "sandbox/Sandbox.hpp"
#include "sandbox/testing/AppApiAccounts.hpp"
#include "sandbox/testing/FixedReply.hpp"
#include "sandbox/testing/TrustedSandbox.hpp"

using namespace quorvo::recordings;
using quorvo::sdk::Call;
using quorvo::sdk::CallCategory;
using quorvo::sdk::test::Replies;
using quorvo::sdk::test::TestRoot;
namespace sb = quorvo::sandbox;
namespace accounts = quorvo::sandbox::test;

namespace {

/// What one operation reported.
struct Reported : Replies {
    // Stays empty unless an operation that answers with lists succeeds, so a test can tell no
    // answer from an empty set of lists.
    std::optional<std::vector<Category>> lists;

    // The callbacks made here and in done() write through this pointer. The object must stay in
    // place until its operation has reported.
    FolderServiceProtocol::ListsCallback listsSuccess() {
        return [this](std::vector<Category> received) {
            ++successes;
            lists = std::move(received);
        };
    }
    FolderServiceProtocol::DoneCallback done() {
        return [this] { ++successes; };
    }
    // The value -1 stands for no error at all. It is kept apart from 0, which the service uses as
    // the code of failures that have no HTTP status to blame.
    long code() const { return error ? error->code() : -1; }
    std::string domain() const { return error ? error->domain() : ""; }
};

/// The membership notifications posted while it lives, in order.
struct Posted {
    // Subscribes to both membership notifications with one handler. Each post adds one name and
    // one call, so the same index in the two vectors belongs to the same post.
    Posted() {
        auto center = platform::NotificationCenter::defaultCenter();
        for (auto name : {callCategoriesChangedNotification, singleCategoryAddedNotification}) {
            tokens.push_back(center->addObserver(std::string(name), nullptr, [this](const platform::Notification& n) {
                names.push_back(n.name);
                calls.push_back(updatedCall(n));
            }));
        }
    }
    // The observers hold a pointer to this object, so they must be removed before it goes. A later
    // test's post would otherwise write into freed memory.
    ~Posted() {
        for (auto& token : tokens) platform::NotificationCenter::defaultCenter()->removeObserver(token);
    }
    std::vector<std::string> names;
    std::vector<std::optional<Call>> calls;
    std::vector<platform::NotificationCenter::ObserverToken> tokens;
};

// Keeps the order and any repeated ids, because the tests check both.
std::vector<std::string> ids(const Call& call) {
    std::vector<std::string> out;
    for (const auto& c : call.categories) out.push_back(c.id);
    return out;
}

// Runs the real service against a sandbox server with the demo user signed in. A test starts one
// operation with a fresh Reported, calls wait, and then looks at the callbacks, the last request
// the server received and the notifications.
class FolderServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The order matters: the base URL exists once the sandbox has started, the session needs
        // the user's id, and the service is built on a root that is already signed in.
        sandbox.start(world);
        root = TestRoot::make(sandbox->baseURL());
        userId = *accounts::userWithPhoneNumber(*sandbox, std::string(accounts::demoPhoneNumber));
        token = accounts::createSession(*sandbox, userId);
        root->signIn(token);
        service = std::make_shared<FolderService>(root);
    }

    /// Settles until the operation reported, then once more so that a
    /// second callback would show.
    void wait(const Reported& reported) {
        // A failed ASSERT leaves this helper but not the test that called it, so the checks after
        // a wait still run.
        ASSERT_TRUE(quorvo::sdk::test::settleUntil(world, [&] { return reported.total() > 0; })) << "no callback";
        world.runUntilIdle();
        EXPECT_EQ(reported.total(), 1);
    }

    // Needs at least one received request, so it is read after wait, when the reply shows that the
    // server has seen the request.
    sb::Request lastRequest() const { return sandbox->receivedRequests().back(); }

    /// Serves `status` and `body` for every method under "/fake" and points
    /// the root there.
    void serveFake(int status, std::string body) {
        // Created on first use and then kept. Further calls in the same test just swap the reply
        // it gives.
        if (!fake) fake = std::make_unique<quorvo::sandbox::test::FixedReply>(*sandbox);
        fake->set(status, std::move(body));
        // The service takes its address from the root, so requests made from here on get the fixed
        // reply, until the test changes the base again.
        root->base = sandbox->baseURL() + "/fake";
    }

    /// The demo call as the app holds it: in "list-work" and "list-family".
    static Call demoCall() {
        Call call = Call::empty();
        call.id = "demo-call-01";
        // Only the ids are filled in; the membership checks compare nothing else.
        call.categories = {{"list-work"}, {"list-family"}};
        return call;
    }

    // Members are destroyed from the last to the first: the fake goes before the sandbox it was
    // built on, and the world goes last.
    platform::test::World world{platform::test::World::Mode::threaded};
    accounts::TrustedSandbox sandbox;
    std::shared_ptr<TestRoot> root;
    std::shared_ptr<FolderService> service;
    std::unique_ptr<quorvo::sandbox::test::FixedReply> fake;
    std::int64_t userId = 0;
    std::string token;
};

// Follows one list through its whole life, so each step depends on the one before: the id returned
// by the create is used by the rename and by both deletes.
TEST_F(FolderServiceTest, ListsAreReadCreatedRenamedAndDeletedWithTheirVerbsPathsAndBodies) {
    Reported read;
    service->fetchLists(read.listsSuccess(), read.cancelled(), read.failed());
    wait(read);
    ASSERT_TRUE(read.lists) << read.message();
    ASSERT_EQ(read.lists->size(), 2u);
    EXPECT_EQ((*read.lists)[0].id, "list-work");
    EXPECT_EQ((*read.lists)[1].name, "Family");
    EXPECT_EQ(lastRequest().method, "GET");
    // Reading uses the path with a trailing slash, and creating, further down, the one without.
    // Both are checked exactly.
    EXPECT_EQ(lastRequest().path, "/v3/category/");
    EXPECT_EQ(lastRequest().queryValue("token"), token);

    Reported created;
    // The quotation marks and the umlaut check that the name is escaped on the way out and comes
    // back unchanged.
    service->createList("Trips \"ü\"", created.listsSuccess(), created.cancelled(), created.failed());
    wait(created);
    ASSERT_TRUE(created.lists) << created.message();
    // The reply holds the full set, not just the new list: the two from the start plus this one,
    // which stands last.
    ASSERT_EQ(created.lists->size(), 3u);
    EXPECT_EQ(created.lists->back().name, "Trips \"ü\"");
    EXPECT_EQ(lastRequest().method, "POST");
    EXPECT_EQ(lastRequest().path, "/v3/category");
    // Compared as parsed JSON, because the umlaut may be written directly or as an escape. The
    // rename below has a plain name and can be compared as text.
    EXPECT_EQ(nlohmann::json::parse(lastRequest().body), (nlohmann::json{{"name", "Trips \"ü\""}}));
    const auto trips = created.lists->back().id;

    Reported renamed;
    // A rename and a delete succeed without a value, hence the callback without lists.
    service->editList(trips, "Travel", renamed.done(), renamed.cancelled(), renamed.failed());
    wait(renamed);
    EXPECT_EQ(renamed.successes, 1) << renamed.message();
    EXPECT_EQ(lastRequest().method, "PUT");
    EXPECT_EQ(lastRequest().path, "/v3/category/" + trips);
    EXPECT_EQ(lastRequest().body, R"({"name":"Travel"})");

    Reported deleted;
    service->deleteList(trips, deleted.done(), deleted.cancelled(), deleted.failed());
    wait(deleted);
    EXPECT_EQ(deleted.successes, 1) << deleted.message();
    EXPECT_EQ(lastRequest().method, "DELETE");
    EXPECT_EQ(lastRequest().path, "/v3/category/" + trips);

    // Gone on the backend: the second delete is refused with its status.
    Reported again;
    service->deleteList(trips, again.done(), again.cancelled(), again.failed());
    wait(again);
    EXPECT_EQ(again.failures, 1);
    EXPECT_EQ(again.code(), 404);
    EXPECT_EQ(again.domain(), "FolderService");
    // The message belongs to the operation, while the code is the status of the reply. The test
    // for refusals checks this pairing for the other operations too.
    EXPECT_EQ(again.message(), "Couldn't delete the list");
    EXPECT_FALSE(again.timedOut);
}

// One call is used for several changes in turn. The service is expected to build each posted copy
// from the call it was given, so earlier changes must not show up in later copies.
TEST_F(FolderServiceTest, MembershipChangesPostAChangedCopyAndLeaveTheCallersCall) {
    const Call call = demoCall();
    Posted posted;

    // Added to a list it holds already: a second entry in the copy.
    Reported added;
    service->addRecordingToList(call, "list-work", added.done(), added.cancelled(), added.failed());
    wait(added);
    EXPECT_EQ(added.successes, 1) << added.message();
    EXPECT_EQ(lastRequest().method, "PUT");
    EXPECT_EQ(lastRequest().path, "/v3/call/demo-call-01/category/list-work");
    EXPECT_TRUE(lastRequest().body.empty());
    // Adding to a single list posts two notifications in this order. Replacing the set and
    // removing, below, post just the first of them.
    ASSERT_EQ(posted.names, (std::vector<std::string>{"callCategoriesChanged", "singleCategoryAdded"}));
    ASSERT_TRUE(posted.calls[0] && posted.calls[1]);
    // The added id goes to the end without a check for duplicates: work and family plus work gives
    // three entries.
    EXPECT_EQ(ids(*posted.calls[0]), (std::vector<std::string>{"list-work", "list-family", "list-work"}));
    EXPECT_EQ(ids(*posted.calls[1]), ids(*posted.calls[0]));
    EXPECT_EQ(ids(call), (std::vector<std::string>{"list-work", "list-family"}));

    // The whole set, in the given order; ASCII JSON body.
    posted.names.clear();
    // Names and calls are cleared together so that index 0 is again the first post of the next
    // operation.
    posted.calls.clear();
    Reported set;
    service->addRecordingToLists(call, {"list-family", "list-work"}, set.done(), set.cancelled(), set.failed());
    wait(set);
    EXPECT_EQ(set.successes, 1) << set.message();
    EXPECT_EQ(lastRequest().method, "PUT");
    EXPECT_EQ(lastRequest().path, "/v3/call/demo-call-01/category/");
    EXPECT_EQ(lastRequest().body, R"({"categories":["list-family","list-work"]})");
    ASSERT_EQ(posted.names, (std::vector<std::string>{"callCategoriesChanged"}));
    // The copy takes the order of the argument. The call itself has work before family, so a copy
    // that kept its old order would fail here.
    EXPECT_EQ(ids(*posted.calls[0]), (std::vector<std::string>{"list-family", "list-work"}));

    // Removing takes out every equal entry and keeps the others' order.
    posted.names.clear();
    posted.calls.clear();
    Call doubled = call;
    // With work at both ends, removing work must leave family alone. Taking out just the first
    // match would leave two entries.
    doubled.categories = {{"list-work"}, {"list-family"}, {"list-work"}};
    Reported removed;
    service->removeRecordingFromList(doubled, "list-work", removed.done(), removed.cancelled(), removed.failed());
    wait(removed);
    EXPECT_EQ(removed.successes, 1) << removed.message();
    EXPECT_EQ(lastRequest().method, "DELETE");
    EXPECT_EQ(lastRequest().path, "/v3/call/demo-call-01/category/list-work");
    ASSERT_EQ(posted.names, (std::vector<std::string>{"callCategoriesChanged"}));
    EXPECT_EQ(ids(*posted.calls[0]), (std::vector<std::string>{"list-family"}));

    // A list the call does not hold: sent, unchanged copy, still posted.
    posted.names.clear();
    posted.calls.clear();
    Call onlyFamily = call;
    onlyFamily.categories = {{"list-family"}};
    Reported notHeld;
    // The sandbox accepts the removal of a list the call is not in, so this counts as a success
    // and is announced like one.
    service->removeRecordingFromList(onlyFamily, "list-work", notHeld.done(), notHeld.cancelled(), notHeld.failed());
    wait(notHeld);
    EXPECT_EQ(notHeld.successes, 1) << notHeld.message();
    ASSERT_EQ(posted.names.size(), 1u);
    EXPECT_EQ(ids(*posted.calls[0]), (std::vector<std::string>{"list-family"}));

    // An empty set sends an empty array and posts a call with no lists.
    posted.names.clear();
    posted.calls.clear();
    Reported cleared;
    service->addRecordingToLists(call, {}, cleared.done(), cleared.cancelled(), cleared.failed());
    wait(cleared);
    EXPECT_EQ(cleared.successes, 1) << cleared.message();
    EXPECT_EQ(lastRequest().body, R"({"categories":[]})");
    ASSERT_EQ(posted.names.size(), 1u);
    EXPECT_TRUE(posted.calls[0]->categories.empty());
}

TEST_F(FolderServiceTest, OnlyStatus200SucceedsAndAFailurePostsNothing) {
    const Call call = demoCall();
    Posted posted;
    // Each row pairs an operation with the message it must fail with. The callbacks refer to the
    // fixture's service and the local call, and run while both still exist.
    struct Case {
        const char* name;
        std::function<void(Reported&)> start;
        const char* message;
    };
    const std::vector<Case> cases{
        {"read", [&](Reported& r) { service->fetchLists(r.listsSuccess(), r.cancelled(), r.failed()); },
         "Couldn't fetch the lists"},
        {"create", [&](Reported& r) { service->createList("x", r.listsSuccess(), r.cancelled(), r.failed()); },
         "Couldn't save the list"},
        {"rename", [&](Reported& r) { service->editList("list-work", "x", r.done(), r.cancelled(), r.failed()); },
         "Couldn't edit the list"},
        {"delete", [&](Reported& r) { service->deleteList("list-work", r.done(), r.cancelled(), r.failed()); },
         "Couldn't delete the list"},
        {"add", [&](Reported& r) { service->addRecordingToList(call, "l", r.done(), r.cancelled(), r.failed()); },
         "Couldn't save to list"},
        {"set", [&](Reported& r) { service->addRecordingToLists(call, {"l"}, r.done(), r.cancelled(), r.failed()); },
         "Couldn't save to list"},
        {"remove",
         [&](Reported& r) { service->removeRecordingFromList(call, "l", r.done(), r.cancelled(), r.failed()); },
         "Couldn't remove the recording from the list"},
    };
    // A lists object with 201 is still a refusal, with 201 as its code.
    for (int status : {201, 500}) {
        // The body is a valid lists object, so a refusal can come from nothing but the status.
        // Seven operations with two statuses make fourteen runs.
        serveFake(status, R"({"categories":[]})");
        for (const auto& c : cases) {
            // Names the operation and the status in a failure message, as the checks below are the
            // same for each run.
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(status));
            Reported reported;
            c.start(reported);
            wait(reported);
            EXPECT_EQ(reported.failures, 1);
            EXPECT_EQ(reported.code(), status);
            EXPECT_EQ(reported.domain(), "FolderService");
            EXPECT_EQ(reported.message(), c.message);
            EXPECT_FALSE(reported.timedOut);
        }
    }
    // The observer has lived through both rounds, including the three operations that change
    // membership, so one wrong post in any of them would show here.
    EXPECT_TRUE(posted.names.empty());
    EXPECT_EQ(ids(call), (std::vector<std::string>{"list-work", "list-family"}));
}

TEST_F(FolderServiceTest, ASetOfListsThatIsNotASCIIGoesWithoutABodyAndIsRefused) {
    Posted posted;
    Reported set;
    // One id outside ASCII is enough to drop the body of the whole set, although the first id is
    // plain.
    service->addRecordingToLists(demoCall(), {"list-work", "liste-\u00e9t\u00e9"}, set.done(), set.cancelled(),
                                 set.failed());
    wait(set);
    EXPECT_EQ(lastRequest().method, "PUT");
    EXPECT_EQ(lastRequest().path, "/v3/call/demo-call-01/category/");
    EXPECT_TRUE(lastRequest().body.empty());
    EXPECT_EQ(set.failures, 1);
    // The request is still sent, and the 400 comes from the server, which got no set to store. The
    // failure therefore carries a real status.
    EXPECT_EQ(set.code(), 400);
    EXPECT_EQ(set.message(), "Couldn't save to list");
    EXPECT_TRUE(posted.names.empty());
}

TEST_F(FolderServiceTest, AReplyThatIsNotAListsObjectFailsTheReadAndTheCreate) {
    // Four ways to miss the expected shape: no categories member, an entry without a name, an
    // empty body, and an id that is a number instead of a string.
    for (const char* body : {R"({"id":"list-9","name":"Trips"})", R"({"categories":[{"id":"a"}]})", "",
                             R"({"categories":[{"id":1,"name":"x"}]})"}) {
        serveFake(200, body);
        Reported created;
        service->createList("Trips", created.listsSuccess(), created.cancelled(), created.failed());
        wait(created);
        EXPECT_EQ(created.failures, 1) << body;
        // The status was 200, so it cannot explain the failure. The code is 0 and the decoding
        // message takes the place of the operation's own.
        EXPECT_EQ(created.code(), 0) << body;
        EXPECT_EQ(created.message(), "The response from the API could not be JSON decoded") << body;
        Reported read;
        service->fetchLists(read.listsSuccess(), read.cancelled(), read.failed());
        wait(read);
        EXPECT_EQ(read.message(), "The response from the API could not be JSON decoded") << body;
    }
}

// An id placed in the path unescaped could address another resource or add a query. Each case
// gives an id and the one segment it must become.
TEST_F(FolderServiceTest, IdsWithSlashesQueriesDotsOrSpacesStayOneEscapedSegment) {
    struct Case {
        std::string id;
        std::string segment;
    };
    // Dots inside a longer id can stay, because the escaped slashes keep it one segment. An id
    // that is just ".." must have its dots escaped too, or it would mean the parent path.
    const std::vector<Case> cases{
        {"list-work/../../v3/account", "list-work%2F..%2F..%2Fv3%2Faccount"},
        {"a?token=stolen", "a%3Ftoken%3Dstolen"},
        {"..", "%2E%2E"},
        {"my list", "my%20list"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        Reported deleted;
        service->deleteList(c.id, deleted.done(), deleted.cancelled(), deleted.failed());
        wait(deleted);
        EXPECT_EQ(lastRequest().path, "/v3/category/" + c.segment);
        // With a raw question mark, "a?token=stolen" would have brought a second token into the
        // query.
        EXPECT_EQ(lastRequest().query.size(), 1u);  // the token only
        // The sandbox finds no list of that one id.
        EXPECT_EQ(deleted.code(), 404);

        Call call = demoCall();
        // The same id is used for the call and for the list, so both places in the path are
        // checked by one request.
        call.id = c.id;
        Reported removed;
        service->removeRecordingFromList(call, c.id, removed.done(), removed.cancelled(), removed.failed());
        wait(removed);
        EXPECT_EQ(lastRequest().path, "/v3/call/" + c.segment + "/category/" + c.segment);
        EXPECT_EQ(removed.code(), 404);
    }
    Reported read;
    service->fetchLists(read.listsSuccess(), read.cancelled(), read.failed());
    wait(read);
    ASSERT_TRUE(read.lists);
    // Both lists of the demo user are still there, so none of the escaped ids reached "list-work"
    // by another route.
    EXPECT_EQ(read.lists->size(), 2u);
}

TEST_F(FolderServiceTest, AnEndedSessionCancelsAndNoSessionFailsWithoutNotifications) {
    Posted posted;
    // The session ends on the server while the root still holds its token. The request goes out,
    // and the refusal is reported as a cancellation, not as a failure.
    accounts::deleteSession(*sandbox, token);
    Reported ended;
    service->addRecordingToList(demoCall(), "list-work", ended.done(), ended.cancelled(), ended.failed());
    wait(ended);
    EXPECT_EQ(ended.cancels, 1);

    // Now the app itself has no session, and the same kind of call ends as a failure.
    root->session.reset();
    Reported signedOut;
    service->fetchLists(signedOut.listsSuccess(), signedOut.cancelled(), signedOut.failed());
    wait(signedOut);
    EXPECT_EQ(signedOut.failures, 1);
    EXPECT_TRUE(posted.names.empty());
}

TEST_F(FolderServiceTest, WithoutItsRootTheServiceFailsAtOnce) {
    // The bracket of the IPv6 host is never closed, so no URL can be made from this base. The
    // failure arrives before fetchLists returns, which is why the test does not wait.
    root->base = "http://[::1";
    Reported badURL;
    service->fetchLists(badURL.listsSuccess(), badURL.cancelled(), badURL.failed());
    EXPECT_EQ(badURL.failures, 1);
    EXPECT_EQ(badURL.message(), "Unable to create the API URL");

    // A weak pointer that never had an owner acts like a root that has gone. Here too the callback
    // runs within the call, and the code is 0 because no request was made.
    FolderService orphan{std::weak_ptr<quorvo::sdk::SDKContext>()};
    Reported gone;
    orphan.deleteList("list-work", gone.done(), gone.cancelled(), gone.failed());
    EXPECT_EQ(gone.failures, 1);
    EXPECT_EQ(gone.domain(), "FolderService");
    EXPECT_EQ(gone.code(), 0);
}

}  // namespace
