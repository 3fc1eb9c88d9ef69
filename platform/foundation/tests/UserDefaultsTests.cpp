/*
 * Exercises the key-value store from typed setters and getters down to the JSON file kept for each
 * suite under Library/Preferences. A relaunch is played by runResetHooks: handles fetched
 * afterwards load their values from the file again, so a test that checks persistence writes,
 * resets and then fetches the suite anew. Other tests damage the file, move the container, or hold
 * writes back. The suites and world paths are process-wide state, which is why the order of
 * writing a file, resetting and opening a suite matters throughout.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "platform/concurrency/SerialExecutor.hpp"
#include "platform/core/Console.hpp"
#include "platform/core/ResetHooks.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/testing/World.hpp"

using namespace platform;
namespace fs = std::filesystem;

namespace {

// The world member gives each test its own container, since gtest builds a new fixture object per
// test. The file path is worked out from the current container root on each call, so it follows
// the world when that moves.
class UserDefaultsTest : public ::testing::Test {
protected:
    fs::path preferences(const std::string& suite) const {
        return world.containerRoot() / "Library" / "Preferences" / (suite + ".json");
    }
    platform::test::World world;
};

TEST_F(UserDefaultsTest, EveryKindSurvivesARelaunchAsTheKindItWasStoredAs) {
    auto defaults = UserDefaults::standard();
    defaults->set(true, "bool");
    defaults->set(1, "int");
    defaults->set(1.0, "double");
    defaults->set("text", "string");
    defaults->set(Date::withTimeIntervalSinceReferenceDate(12.5), "date");
    defaults->set(Data{0, 1, 255}, "data");
    defaults->set(std::vector<std::string>{"a", "b"}, "strings");
    defaults->set(PropertyList::Dictionary{{"n", 2}, {"nested", PropertyList::Array{false, "x"}}}, "dict");
    // Taken before the reset, so the comparison is between values held in memory and values read
    // back from the file.
    auto before = defaults->dictionaryRepresentation();

    runResetHooks();
    auto after = UserDefaults::standard();
    EXPECT_EQ(after->dictionaryRepresentation(), before);
    EXPECT_TRUE(after->object("bool")->is<bool>());
    EXPECT_TRUE(after->object("int")->is<std::int64_t>());
    EXPECT_TRUE(after->object("double")->is<double>());
    // true and 1 must remain different kinds; a file format that merged them would still satisfy
    // the numeric getters.
    EXPECT_NE(*after->object("bool"), PropertyList(1));
    EXPECT_EQ(after->stringArray("strings"), (std::vector<std::string>{"a", "b"}));
}

TEST_F(UserDefaultsTest, TypedGettersConvertAsThePlatformDoes) {
    auto d = UserDefaults::standard();
    d->set(true, "true");
    d->set(7, "seven");
    d->set(2.75, "real");
    d->set("42", "numericText");
    d->set("YES", "yesText");
    d->set("hello", "word");
    d->set(Data{1}, "bytes");

    EXPECT_EQ(d->integer("true"), 1);
    EXPECT_TRUE(d->boolValue("seven"));
    // Reals are cut toward zero, not rounded: 2.75 gives 2.
    EXPECT_EQ(d->integer("real"), 2);
    EXPECT_EQ(d->integer("numericText"), 42);
    EXPECT_DOUBLE_EQ(d->doubleValue("numericText"), 42.0);
    EXPECT_TRUE(d->boolValue("yesText"));
    EXPECT_FALSE(d->boolValue("word"));
    // Text that is no number reads as 0, the same answer as for a missing key, so a caller that
    // must tell them apart has to use object().
    EXPECT_EQ(d->integer("word"), 0);
    EXPECT_EQ(d->string("seven"), "7");
    EXPECT_EQ(d->string("true"), "1");
    // Bytes are not turned into text, nor text into bytes or an array; a mismatch gives nothing.
    EXPECT_EQ(d->string("bytes"), std::nullopt);
    EXPECT_EQ(d->data("word"), std::nullopt);
    EXPECT_EQ(d->array("word"), std::nullopt);
    EXPECT_EQ(d->integer("missing"), 0);
    EXPECT_FALSE(d->boolValue("missing"));
}

TEST_F(UserDefaultsTest, RemovalAndSettingNothing) {
    auto d = UserDefaults::standard();
    d->set("x", "a");
    d->set("y", "b");
    // Setting nothing acts as a removal, and removing a key that was never set is harmless.
    d->set(std::nullopt, "a");
    d->removeObject("b");
    d->removeObject("never-set");
    EXPECT_EQ(d->object("a"), std::nullopt);
    EXPECT_EQ(d->object("b"), std::nullopt);
    runResetHooks();
    EXPECT_TRUE(UserDefaults::standard()->dictionaryRepresentation().empty());
}

TEST_F(UserDefaultsTest, SuitesAreSeparateAndSharedByName) {
    auto one = UserDefaults::suite("group.shared");
    auto again = UserDefaults::suite("group.shared");
    auto other = UserDefaults::suite("other");
    one->set(1, "k");
    EXPECT_EQ(again->integer("k"), 1);
    EXPECT_EQ(other->object("k"), std::nullopt);
    EXPECT_EQ(UserDefaults::standard()->object("k"), std::nullopt);
    EXPECT_TRUE(fs::exists(preferences("group.shared")));

    // The suite name becomes part of a file name, so separators and leading dots are refused with
    // a null handle, as are the empty name and the global domain.
    for (const char* bad : {"", "NSGlobalDomain", "../escape", "a/b", ".hidden"}) {
        EXPECT_EQ(UserDefaults::suite(bad), nullptr) << bad;
    }
}

TEST_F(UserDefaultsTest, TheStandardSuiteIsNamedAfterTheBundleAndCanBeWiped) {
    auto bundleDir = world.containerRoot().parent_path() / "App";
    fs::create_directories(bundleDir);
    std::ofstream(bundleDir / "Info.json") << R"({"CFBundleIdentifier": "com.quorvo.app"})";
    // The bundle path has to be in place before standard() is called, because the suite takes its
    // name from the identifier in Info.json.
    Bundle::setMainBundlePath(bundleDir);

    auto d = UserDefaults::standard();
    EXPECT_EQ(d->suiteName(), "com.quorvo.app");
    d->set("v", "k");
    ASSERT_TRUE(fs::exists(preferences("com.quorvo.app")));
    // Wiping the domain removes the values in memory and the file itself, not just the file's
    // contents.
    d->removePersistentDomain("com.quorvo.app");
    EXPECT_EQ(d->object("k"), std::nullopt);
    EXPECT_FALSE(fs::exists(preferences("com.quorvo.app")));
}

TEST_F(UserDefaultsTest, RegisteredDefaultsAreReadButNotStored) {
    auto d = UserDefaults::standard();
    // Registered values are a fallback layer: a stored false hides the registered true, removing
    // it uncovers true again, and after a reset the registration is gone because it was never
    // written.
    d->registerDefaults({{"beep", true}});
    EXPECT_TRUE(d->boolValue("beep"));
    d->set(false, "beep");
    EXPECT_FALSE(d->boolValue("beep"));
    d->removeObject("beep");
    EXPECT_TRUE(d->boolValue("beep"));
    runResetHooks();
    EXPECT_EQ(UserDefaults::standard()->object("beep"), std::nullopt);
}

TEST_F(UserDefaultsTest, ADamagedFileIsReportedKeptAsideAndReplaced) {
    const std::vector<std::string> damaged{
        R"({"version":1,"values":{"k":{"string":"v"})",        // truncated
        "\x01\x02 not json",                                   // garbage
        R"({"version":1,"values":{"k":{"integer":"seven"}}})",  // wrong kind under a tag
        R"([1,2,3])",                                          // not an object
    };
    int n = 0;
    for (const auto& contents : damaged) {
        ++n;
        fs::create_directories(preferences("s").parent_path());
        std::ofstream(preferences("s"), std::ios::trunc) << contents;
        // The reset must follow the write to disk; otherwise the suite opened in the previous
        // round would still be in use and the damaged file would not be loaded.
        runResetHooks();
        // Capturing has to start before the suite is opened, since the report is made while the
        // file is loaded.
        console::Capture console;
        auto d = UserDefaults::suite("s");
        EXPECT_EQ(d->object("k"), std::nullopt) << contents;
        EXPECT_TRUE(console.contains("is damaged")) << contents;
        d->set("fresh", "k");
        // Resetting once more shows that the new value reached a readable file and was not just
        // held in memory.
        runResetHooks();
        EXPECT_EQ(UserDefaults::suite("s")->string("k"), "fresh") << contents;
    }
    // Each damaged file has its own numbered copy: none overwrote another.
    for (int i = 1; i <= n; ++i) {
        // Copies are numbered from 1 while the list counts from 0, so .corrupt-1 holds damaged[0].
        std::ifstream kept(preferences("s").string() + ".corrupt-" + std::to_string(i), std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
        EXPECT_EQ(text, damaged[std::size_t(i - 1)]);
    }
}

TEST_F(UserDefaultsTest, AFileThatCannotBeReadIsReportedAndNotReplaced) {
    // A link to itself exists but cannot be opened, even by root.
    fs::create_directories(preferences("s").parent_path());
    // The target is the bare name s.json, resolved relative to the link's own folder, so the link
    // leads back to itself.
    fs::create_symlink(preferences("s").filename(), preferences("s"));
    runResetHooks();
    console::Capture console;
    auto d = UserDefaults::suite("s");
    EXPECT_TRUE(console.contains("could not be read"));
    d->set("fresh", "k");
    // is_symlink looks at the link itself; exists would follow the loop and could not confirm that
    // it is there.
    EXPECT_TRUE(fs::is_symlink(preferences("s").string() + ".corrupt-1")) << "kept aside, not overwritten";
    runResetHooks();
    EXPECT_EQ(UserDefaults::suite("s")->string("k"), "fresh");
}


TEST_F(UserDefaultsTest, ADamagedFileThatCannotBeSetAsideIsKeptAndNotOverwritten) {
    // The file's name fits, but no "<name>.corrupt-<n>" beside it can exist.
    const std::string suite(245, 'n');
    fs::create_directories(preferences(suite).parent_path());
    std::ofstream(preferences(suite), std::ios::trunc) << "damaged";
    runResetHooks();
    console::Capture console;
    auto d = UserDefaults::suite(suite);
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(console.contains("could not be kept aside"));
    // The write must not reach the file, because that would destroy the sole copy of the old
    // contents.
    d->set("fresh", "k");
    std::ifstream kept(preferences(suite), std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>()), "damaged");
}

TEST_F(UserDefaultsTest, EachWriteLeavesACompleteFileAndNoTemporaries) {
    auto d = UserDefaults::suite("s");
    // Repeated writes to one key would expose a leftover temporary file in the listing below. The
    // last value is 19.
    for (int i = 0; i < 20; ++i) d->set(i, "counter");
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(preferences("s").parent_path())) {
        names.push_back(e.path().filename().string());
    }
    EXPECT_EQ(names, std::vector<std::string>{"s.json"});
    // The mask drops bits outside the nine permission bits, so the comparison is with exactly
    // 0600.
    EXPECT_EQ(fs::status(preferences("s")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    runResetHooks();
    EXPECT_EQ(UserDefaults::suite("s")->integer("counter"), 19);
}

// Each write reuses the text of the values that did not change since the
// last one; a replaced, removed or added value must show in the file exactly
// as a write of every value from scratch (after a relaunch) puts it.
TEST_F(UserDefaultsTest, AWriteAfterChangesIsTheFileAWholeWriteGives) {
    auto read = [&] {
        std::ifstream in(preferences("s"), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    auto d = UserDefaults::suite("s");
    d->set(1, "a");
    d->set("quote \" and \\ back", "b");
    d->set(Data{0, 1, 255}, "c");
    d->set(PropertyList::Dictionary{{"n", 2}, {"m", "two"}}, "d");
    d->set(2, "a");                     // replaced after it was written
    d->removeObject("b");               // removed after it was written
    d->set("ünïcode", "e \"key\"");      // added with a key that needs escaping
    d->set(PropertyList::Array{3.5, "x"}, "d");
    // Both snapshots must be taken before the reset: the text as built up over many writes, and
    // the values it should stand for.
    const std::string changed = read();
    const auto values = d->dictionaryRepresentation();

    runResetHooks();
    auto again = UserDefaults::suite("s");
    EXPECT_EQ(again->dictionaryRepresentation(), values);
    // Adding and removing a spare key forces a write without changing the final values, so the
    // file can be compared with the earlier text byte for byte.
    again->set(7, "zz");
    again->removeObject("zz");  // every value written anew since the relaunch
    EXPECT_EQ(read(), changed);
    EXPECT_EQ(again->integer("a"), 2);
    EXPECT_EQ(again->object("b"), std::nullopt);
    EXPECT_EQ(again->string("e \"key\""), "ünïcode");
    EXPECT_EQ(again->array("d"), (PropertyList::Array{3.5, "x"}));
}

// A store's write queued before its world moved runs after the old
// container is gone: it must not write there (it used to recreate the
// folder and leave a file, and a removal of the folder racing with it failed
// with "Directory not empty"). The new world starts empty.
TEST_F(UserDefaultsTest, AWriteQueuedBeforeTheWorldMovedNeverReachesTheOldFiles) {
    auto oldDefaults = UserDefaults::suite("s");
    oldDefaults->set(1, "k");
    const fs::path oldFolder = preferences("s").parent_path();
    ASSERT_TRUE(fs::exists(preferences("s")));
    auto queue = SerialExecutor::make("late.writes");
    // The tasks capture the old handle by value, so they go on using the old store after the
    // suites are reset. The second one expects synchronize to report failure, as the store no
    // longer has a file to write to.
    queue->enqueue([oldDefaults] { oldDefaults->set(2, "k"); });
    queue->enqueue([oldDefaults] { EXPECT_FALSE(oldDefaults->synchronize()); });

    const fs::path moved = world.containerRoot().parent_path() / "moved";
    fs::create_directories(moved);
    // The order is the point here: the paths move, the hooks reset, the old folder is deleted, and
    // then runUntilIdle lets the queued write run. Just the container changes; the keychain root
    // stays.
    setWorldPaths({moved, world.keychainRoot()});
    runResetHooks();
    fs::remove_all(oldFolder);
    world.runUntilIdle();

    EXPECT_FALSE(fs::exists(oldFolder));
    // The late write still shows through the old handle, while the suite of the same name in the
    // new world has no such key.
    EXPECT_EQ(oldDefaults->integer("k"), 2);
    EXPECT_EQ(UserDefaults::suite("s")->object("k"), std::nullopt);
    UserDefaults::suite("s")->set(3, "k");
    EXPECT_TRUE(fs::exists(moved / "Library" / "Preferences" / "s.json"));
}

TEST_F(UserDefaultsTest, AReinstallLosesTheDefaults) {
    UserDefaults::standard()->set("v", "k");
    world.reinstall();
    EXPECT_EQ(UserDefaults::standard()->object("k"), std::nullopt);
}

TEST_F(UserDefaultsTest, URLsAreStoredAsTheirText) {
    auto d = UserDefaults::standard();
    d->setURL(URL::make("https://example.com/a?b=1"), "remote");
    d->set("/var/file.txt", "path");
    EXPECT_EQ(d->url("remote")->absoluteString(), "https://example.com/a?b=1");
    // A stored string that is a plain path comes back as a file URL, although it was never set
    // through setURL.
    EXPECT_TRUE(d->url("path")->isFileURL());
    EXPECT_EQ(d->url("path")->path(), "/var/file.txt");
    d->setURL(std::nullopt, "remote");
    EXPECT_EQ(d->object("remote"), std::nullopt);
}

TEST(UserDefaultsWithoutContainer, LiveInMemory) {
    // Uses no fixture, so no world supplies a container. With empty paths there is no file to
    // write, yet values can be read back and synchronize reports success.
    setWorldPaths({});
    runResetHooks();
    auto d = UserDefaults::standard();
    d->set(3, "k");
    EXPECT_EQ(d->integer("k"), 3);
    EXPECT_TRUE(d->synchronize());
    // Drops the in-memory suite so that k does not leak into a later test.
    runResetHooks();
}

}  // namespace

// While writes are deferred a change shows at once in the process but the
// file waits for the last deferral to end (synchronize included); a removal
// meanwhile is not undone by the deferred write, and a world reset writes
// what was held back before it closes the suite.
TEST_F(UserDefaultsTest, DeferredWritesShowAtOnceAndReachTheFileWhenTheLastDeferralEnds) {
    auto s = UserDefaults::suite("s");
    {
        // The braces matter: each deferral lasts as long as its guard object, and the file is
        // written when the outermost one is destroyed.
        UserDefaults::DeferredWrites outer;
        s->set(1, "a");
        EXPECT_EQ(UserDefaults::suite("s")->integer("a"), 1);
        {
            UserDefaults::DeferredWrites inner;
            s->set(2, "b");
            // Succeeds although nothing is written yet. The end of the inner guard does not write
            // either, because the outer one is still alive.
            EXPECT_TRUE(s->synchronize());
        }
        EXPECT_FALSE(fs::exists(preferences("s")));
    }
    ASSERT_TRUE(fs::exists(preferences("s")));
    runResetHooks();
    EXPECT_EQ(UserDefaults::suite("s")->integer("a"), 1);
    EXPECT_EQ(UserDefaults::suite("s")->integer("b"), 2);

    {
        UserDefaults::DeferredWrites deferred;
        UserDefaults::suite("gone")->set(1, "k");
        // The held-back write of k must be dropped with the domain, or the file would appear once
        // the guard ends.
        UserDefaults::suite("gone")->removePersistentDomain("gone");
    }
    EXPECT_FALSE(fs::exists(preferences("gone")));

    {
        UserDefaults::DeferredWrites deferred;
        UserDefaults::suite("kept")->set(3, "k");
        // The guard is still alive here, so the file checked next can come just from the reset
        // itself.
        runResetHooks();
        EXPECT_TRUE(fs::exists(preferences("kept")));
    }
    EXPECT_EQ(UserDefaults::suite("kept")->integer("k"), 3);
}
