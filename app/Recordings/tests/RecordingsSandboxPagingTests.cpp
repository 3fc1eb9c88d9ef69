// The store's paging against the sandbox over HTTPS: a full page is
// followed by another only while the reply names where it begins, so a
// library of exactly one full page, or of two, ends without a spinning
// paging row.
#include <gtest/gtest.h>

#include <fstream>

#include "RecordingsTestSupport.hpp"
#include "sandbox/Sandbox.hpp"
#include "sandbox/testing/AppApiAccounts.hpp"
#include "sandbox/testing/RecordedCalls.hpp"
#include "sandbox/testing/TrustedSandbox.hpp"

namespace quorvo::recordings::test {
namespace {

class PagingAgainstSandbox : public ::testing::Test {
protected:
    void SetUp() override {
        sandbox.start(world);
        db::DatabaseManager::setupDatabase();
        root = sdk::test::TestRoot::make(sandbox->baseURL());
        service = std::make_shared<sdk::RecordingsService>(root);
        audio = world.containerRoot() / "call.mp3";
        std::ofstream(audio, std::ios::binary) << "ID3 audio";
    }
    /// A new user with `count` calls, signed in, and the store made over it.
    RecordingsManager& libraryOf(int count) {
        const auto user = sandbox::test::createUser(*sandbox, "+1555555" + std::to_string(1000 + count));
        for (int i = 0; i < count; ++i) {
            char created[32];
            std::snprintf(created, sizeof created, "2026-03-01T%02d:%02d:00Z", i / 60, i % 60);
            sandbox::test::addRecordedCall(*sandbox, user, audio, "mp3", 30, created);
        }
        root->signIn(sandbox::test::createSession(*sandbox, user));
        manager = RecordingsManager::make(root, service);
        EXPECT_TRUE(waitFor([&] { return !manager->isRefreshing; }));
        return *manager;
    }
    bool waitFor(const std::function<bool()>& done) { return sdk::test::waitWhileTimePasses(world, done); }

    platform::test::World world{platform::test::World::Mode::threaded};
    sandbox::test::TrustedSandbox sandbox;
    std::shared_ptr<sdk::test::TestRoot> root;
    std::shared_ptr<sdk::RecordingsService> service;
    std::shared_ptr<RecordingsManager> manager;
    std::filesystem::path audio;
};

TEST_F(PagingAgainstSandbox, AFullPageHasASuccessorOnlyWhenTheReplyNamesOne) {
    struct Case {
        int calls;
        bool nextAfterFirst;
        std::size_t loadedAtEnd;
    };
    for (const auto& c : {Case{49, false, 49}, Case{50, false, 50}, Case{51, true, 51}, Case{100, true, 100}}) {
        auto& store = libraryOf(c.calls);
        EXPECT_EQ(store.calls().size(), std::min<std::size_t>(c.calls, 50)) << c.calls;
        EXPECT_EQ(store.hasNextPage, c.nextAfterFirst) << c.calls << " calls: after the first page";
        if (store.hasNextPage) {
            store.downloadNextPage();
            EXPECT_TRUE(waitFor([&] { return !store.isDownloadingNextPage && store.currentPage == 1; })) << c.calls;
            EXPECT_FALSE(store.hasNextPage) << c.calls << " calls: the second page was the last";
        }
        EXPECT_EQ(store.calls().size(), c.loadedAtEnd) << c.calls;
        manager.reset();
    }
}

}  // namespace
}  // namespace quorvo::recordings::test
