// The response cache: file names, dates, touching, and both clean-up modes.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string_view>

#include "Arbolt_CorvaneConfig/ARBCorvaneCache.hpp"
#include "platform/foundation/FileManager.hpp"
#include "platform/testing/World.hpp"

namespace arbolt {
namespace {

using namespace std::chrono_literals;

platform::URL cacheURL(int n) { return *platform::URL::make("https://example.com/configs/" + std::to_string(n)); }

platform::Data cacheBytes(std::size_t count) { return platform::Data(std::vector<std::uint8_t>(count, 'x')); }

// The world is declared before the cache, so the cache is built inside it and destroyed before it.
class Cache : public ::testing::Test {
protected:
    // The tests read a file's creation date as the time of its last use, because that is the date
    // the cache moves forward when it touches an entry.
    platform::Date creation(const platform::URL& url) {
        return platform::FileManager::defaultManager()->attributesOfItem(cache.cachePathForURL(url)).creationDate;
    }
    // Looks at the file directly. Asking the cache through isResourceDataPresentForURL can touch
    // the entry, which would change the order of last use that the clean-up tests depend on.
    bool present(int n) { return std::filesystem::exists(cache.cachePathForURL(cacheURL(n))); }

    platform::test::World world;
    ARBCorvaneCache cache{"ARBCorvaneConfig"};
};

TEST_F(Cache, NamesFilesByTheSha256OfTheAbsoluteURLInTheCachesFolder) {
    EXPECT_EQ(ARBCorvaneCache::sha256HashFromString("abc"),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    const auto url = *platform::URL::make("https://example.com/a?b=c");
    const std::filesystem::path path = cache.cachePathForURL(url);
    // The query is part of the hashed text, so URLs that differ only after the question mark get
    // different files.
    EXPECT_EQ(path.filename(), ARBCorvaneCache::sha256HashFromString("https://example.com/a?b=c"));
    EXPECT_EQ(path.parent_path().filename(), "ARBCorvaneConfig");
    EXPECT_EQ(path.parent_path().parent_path().filename(), "Caches");
}

TEST_F(Cache, RefusesAFolderNameThatLeavesTheCachesDirectory) {
    using namespace std::string_view_literals;
    // The sv suffix keeps the full length of "a\0b". As a plain C string it would end at the NUL
    // and be tested as the acceptable name "a".
    for (const auto name : {""sv, "."sv, ".."sv, "../Preferences"sv, "a/b"sv, "/tmp"sv, "a\\b"sv, "a\0b"sv}) {
        EXPECT_THROW(ARBCorvaneCache{name}, ARBCorvaneCacheDirectoryNameError) << name;
    }
    // Two leading dots are fine when more characters follow: "..config" names an ordinary folder
    // and does not lead to the parent.
    const std::filesystem::path path = ARBCorvaneCache("..config").cachePathForURL(cacheURL(1));
    EXPECT_EQ(path.parent_path().filename(), "..config");
}

TEST_F(Cache, ReadsLeaveTheFolderAloneAndAWriteMakesItEvenAfterAPurge) {
    const auto folder = std::filesystem::path(cache.cachePathForURL(cacheURL(1))).parent_path();
    EXPECT_FALSE(cache.isResourceDataPresentForURL(cacheURL(1)));
    EXPECT_FALSE(cache.resourceDataForURL(cacheURL(1)));
    EXPECT_FALSE(cache.modificationDateForResourceDataWithURL(cacheURL(1)));
    EXPECT_FALSE(std::filesystem::exists(folder));

    cache.addResourceDataForURL(cacheURL(1), platform::Data::fromString("{}"), std::nullopt);
    EXPECT_TRUE(present(1));
    // Removes the folder behind the back of a live cache, so the next write has to create it again
    // and cannot rely on the earlier one having done so.
    std::filesystem::remove_all(folder);
    cache.addResourceDataForURL(cacheURL(2), platform::Data::fromString("[]"), std::nullopt);
    EXPECT_EQ(cache.resourceDataForURL(cacheURL(2)), platform::Data::fromString("[]"));
}

TEST_F(Cache, KeepsTheServersDateOrTheTimeOfWriting) {
    const auto lastModified = platform::Date::withTimeIntervalSince1970(1700000000);
    cache.addResourceDataForURL(cacheURL(1), platform::Data::fromString("{}"), lastModified);
    EXPECT_EQ(cache.modificationDateForResourceDataWithURL(cacheURL(1)), lastModified);
    EXPECT_EQ(cache.resourceDataForURL(cacheURL(1)), platform::Data::fromString("{}"));
    // An entry is available for the exact date it was stored with, but not for a date one second
    // later, and not when no date is given.
    EXPECT_TRUE(cache.isResourceDataAvailableForURL(cacheURL(1), lastModified));
    EXPECT_FALSE(cache.isResourceDataAvailableForURL(cacheURL(1), platform::Date::withTimeIntervalSince1970(1700000001)));
    EXPECT_FALSE(cache.isResourceDataAvailableForURL(cacheURL(1), std::nullopt));

    const auto before = platform::Date::now();
    cache.addResourceDataForURL(cacheURL(2), platform::Data::fromString("[]"), std::nullopt);
    const auto written = cache.modificationDateForResourceDataWithURL(cacheURL(2));
    ASSERT_TRUE(written);
    EXPECT_NEAR(written->timeIntervalSince(before), 0, 1);

    // Adding without data leaves no entry behind, not even an empty file.
    cache.addResourceDataForURL(cacheURL(3), std::nullopt, std::nullopt);
    EXPECT_FALSE(cache.isResourceDataPresentForURL(cacheURL(3)));
    EXPECT_FALSE(cache.resourceDataForURL(cacheURL(3)));
    cache.removeResourceDataForURL(cacheURL(1));
    EXPECT_FALSE(cache.isResourceDataPresentForURL(cacheURL(1)));
}

TEST_F(Cache, TouchesAnEntryOnlyWhenItsLastUseIsOlderThanThirtySeconds) {
    cache.addResourceDataForURL(cacheURL(1), platform::Data::fromString("{}"), std::nullopt);
    const auto first = creation(cacheURL(1));
    world.advance(20s);
    EXPECT_TRUE(cache.resourceDataForURL(cacheURL(1)));
    EXPECT_EQ(creation(cacheURL(1)), first);
    // 20 s + 11 s = 31 s since the write, just over the threshold. The read at 20 s did not move
    // the date, so the time still counts from the write.
    world.advance(11s);
    // A presence check counts as a use too, and moves the date to the current time, 31 s after the
    // first.
    EXPECT_TRUE(cache.isResourceDataPresentForURL(cacheURL(1)));
    EXPECT_NEAR(creation(cacheURL(1)).timeIntervalSince(first), 31, 0.01);
}

TEST_F(Cache, CleanUpDeletesNothingWithoutALimitOrBelowIt) {
    cache.addResourceDataForURL(cacheURL(1), cacheBytes(600), std::nullopt);
    cache.addResourceDataForURL(cacheURL(2), cacheBytes(400), std::nullopt);
    // Thirty days without use shows that age alone deletes nothing while the size is acceptable.
    world.advance(std::chrono::hours(24 * 30));
    // Zero turns the size limit off. With 1000 the total is 600 + 400 = 1000 bytes, which is
    // exactly at the limit and not over it.
    cache.sizeLimit = 0;
    cache.cleanWaste();
    cache.sizeLimit = 1000;
    cache.cleanWaste();
    EXPECT_TRUE(present(1));
    EXPECT_TRUE(present(2));
}

// The time limit keeps its default here, and the test needs that default to lie between 5 and 15
// days. Two files of 800 bytes make 1600, over the limit of 1000, so the clean-up has to act.
TEST_F(Cache, OverTheLimitWithATimeLimitOnlyEntriesUnusedForLongerGo) {
    cache.sizeLimit = 1000;
    cache.addResourceDataForURL(cacheURL(1), cacheBytes(800), std::nullopt);
    world.advance(std::chrono::hours(24 * 10));
    cache.addResourceDataForURL(cacheURL(2), cacheBytes(800), std::nullopt);
    world.advance(std::chrono::hours(24 * 5));  // 1 is 15 days unused, 2 is 5 days
    cache.cleanWaste();
    EXPECT_FALSE(present(1));
    EXPECT_TRUE(present(2));
    cache.addResourceDataForURL(cacheURL(3), cacheBytes(800), std::nullopt);
    cache.cleanWaste();  // still over the limit, but nothing is old enough
    EXPECT_TRUE(present(2));
    EXPECT_TRUE(present(3));
}

TEST_F(Cache, OverTheLimitWithoutATimeLimitTheLeastRecentlyUsedGoFirst) {
    cache.sizeLimit = 1000;
    // Without a time limit the clean-up chooses by order of last use instead of by age.
    cache.timeLimit = 0;
    for (int n = 1; n <= 4; ++n) {
        cache.addResourceDataForURL(cacheURL(n), cacheBytes(400), std::nullopt);
        // The minute between writes gives the files distinct dates, and leaves the first one well
        // past the thirty seconds after which a read touches it.
        world.advance(1min);
    }
    EXPECT_TRUE(cache.resourceDataForURL(cacheURL(1)));  // 1 is now the most recently used
    cache.cleanWaste();
    // The walk stopped at 1200 bytes (three of the four files), so one
    // deletion brings the count to 800: only the least recently used goes,
    // although 1200 bytes remain.
    EXPECT_TRUE(present(1));
    // File 2 became the oldest once the read above had moved file 1 to the end of the order.
    EXPECT_FALSE(present(2));
    EXPECT_TRUE(present(3));
    EXPECT_TRUE(present(4));
}

}  // namespace
}  // namespace arbolt
