// The list screen's deletion and rename against the sandbox over HTTPS, as
// the screen and its editor call them: a list deleted once succeeds, a list
// that is gone fails with the service's message and stays failed.
#include <gtest/gtest.h>

#include "platform/foundation/NlohmannJSON.hpp"

#include "QuorvoRecordings/FolderService.hpp"
#include "QuorvoRecordingsFolder/RecordingsFolderViewModel.hpp"
#include "QuorvoSDK/testing/SDKTestSupport.hpp"
#include "platform/testing/World.hpp"
#include "sandbox/Sandbox.hpp"
#include "sandbox/testing/AppApiAccounts.hpp"
#include "sandbox/testing/TrustedSandbox.hpp"

namespace quorvo::recordings::test {
namespace {

namespace accounts = quorvo::sandbox::test;

// Runs the real FolderService against a sandbox server. Replies arrive asynchronously in the
// threaded world, so each test waits with settleUntil for a reply before it checks anything.
class FolderSandboxTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The order matters: the sandbox must be running before its base URL is read, and the root
        // is signed in as the demo user before the service makes a request.
        sandbox.start(world);
        root = sdk::test::TestRoot::make(sandbox->baseURL());
        const auto user = *accounts::userWithPhoneNumber(*sandbox, std::string(accounts::demoPhoneNumber));
        root->signIn(accounts::createSession(*sandbox, user));
        service = std::make_shared<FolderService>(root);
    }
    /// The demo user's lists on the sandbox, as "id name".
    std::vector<std::string> storedLists() {
        // Successes, cancellations and failures all count towards total(), so the wait ends on any
        // of them, and an empty list still counts as a success. The callbacks write to these
        // locals, which is why the function waits before returning.
        sdk::test::Replies replies;
        std::vector<std::string> found;
        service->fetchLists(
            [&](std::vector<Category> lists) {
                ++replies.successes;
                for (const auto& list : lists) found.push_back(list.id + " " + list.name);
            },
            replies.cancelled(), replies.failed());
        EXPECT_TRUE(sdk::test::settleUntil(world, [&] { return replies.total() > 0; }));
        return found;
    }

    // Members are destroyed in reverse order, so the service and root go before the sandbox, and
    // the world outlives them all.
    platform::test::World world{platform::test::World::Mode::threaded};
    accounts::TrustedSandbox sandbox;
    std::shared_ptr<sdk::test::TestRoot> root;
    std::shared_ptr<FolderService> service;
};

TEST_F(FolderSandboxTest, AListIsDeletedOnceAndASecondDeletionFailsWithTheServiceMessage) {
    // Owned by a shared_ptr because deleteList() takes a weak pointer to the model and would
    // report nothing without an owner.
    auto model = std::make_shared<RecordingsFolderViewModel>(Category{"list-work", "Work"}, service);
    std::vector<std::string> outcomes;
    // Both streams write to one vector, so the checks also cover their order and would show an
    // error arriving alongside a deletion.
    auto deleted = model->onDeleted.subscribe([&](const Category& list) { outcomes.push_back("deleted " + list.id); });
    auto errors = model->onError.subscribe([&](const std::string& text) { outcomes.push_back("error " + text); });
    model->deleteList();
    ASSERT_TRUE(sdk::test::settleUntil(world, [&] { return !outcomes.empty(); }));
    EXPECT_EQ(outcomes, std::vector<std::string>{"deleted list-work"});
    // Read back from the server, so this proves the deletion took effect there and spared the
    // other list.
    EXPECT_EQ(storedLists(), std::vector<std::string>{"list-family Family"});

    // The view model does not remember that its list is gone, so the same instance sends a second
    // request and the service decides the outcome.
    model->deleteList();
    ASSERT_TRUE(sdk::test::settleUntil(world, [&] { return outcomes.size() > 1; }));
    EXPECT_EQ(outcomes.back(), "error Couldn't delete the list") << "the list is gone: 404";
    EXPECT_EQ(outcomes.size(), 2u);
    deleted.dispose();
    errors.dispose();
}

TEST_F(FolderSandboxTest, ARenameKeepsTheNameAsTypedAndAListOfAnotherUserIsUnknown) {
    sdk::test::Replies renamed;
    service->editList("list-family", "  Kids and me  ", [&] { ++renamed.successes; }, renamed.cancelled(),
                      renamed.failed());
    ASSERT_TRUE(sdk::test::settleUntil(world, [&] { return renamed.total() > 0; }));
    EXPECT_EQ(renamed.successes, 1) << renamed.message();
    // storedLists() joins id and name with one space. The two typed leading spaces therefore show
    // as three after "list-family", and the two trailing ones remain at the end.
    EXPECT_EQ(storedLists(), (std::vector<std::string>{"list-work Work", "list-family   Kids and me  "}));

    // This id is not among the demo user's lists. The reply carries the same text as for a list
    // already deleted, so the message does not tell the two cases apart.
    auto model = std::make_shared<RecordingsFolderViewModel>(Category{"list-of-someone-else", "Theirs"}, service);
    std::vector<std::string> errors;
    auto subscription = model->onError.subscribe([&](const std::string& text) { errors.push_back(text); });
    model->deleteList();
    ASSERT_TRUE(sdk::test::settleUntil(world, [&] { return !errors.empty(); }));
    EXPECT_EQ(errors, std::vector<std::string>{"Couldn't delete the list"});
    subscription.dispose();
}

}  // namespace
}  // namespace quorvo::recordings::test
