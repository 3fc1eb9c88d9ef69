/*
 * Checks how typed keys map to entries in user defaults, and how once-only flags behave there. The
 * tests write through one interface and often read back through another, such as the raw defaults
 * or a key of a different type with the same name, so that storage format and conversion are both
 * pinned down. Content that does not fit the requested type is expected to read as nothing instead
 * of raising an error.
 */
#include <gtest/gtest.h>

#include "Storages/KVStorage.hpp"
#include "Storages/TurnstilesStorage.hpp"
#include "platform/testing/World.hpp"

using namespace storages;
using platform::PropertyList;

namespace {

// Has a text and a number, so a decode can fail on a wrong type as well as on a missing field.
struct Session {
    std::string id;
    std::int64_t count = 0;
    void encode(platform::Encoder& encoder) const {
        auto c = encoder.container();
        c.encode("id", id);
        c.encode("count", count);
    }
    static Session decode(platform::Decoder& decoder) {
        auto c = decoder.container();
        return {c.decode<std::string>("id"), c.decode<std::int64_t>("count")};
    }
    bool operator==(const Session&) const = default;
};

class KVStorageTest : public ::testing::Test {
protected:
    // Members are built in declaration order: the test world must exist before the standard
    // defaults are fetched and the storage wraps them.
    platform::test::World world;
    std::shared_ptr<platform::UserDefaults> defaults = platform::UserDefaults::standard();
    KVStorage storage{defaults};
};

TEST_F(KVStorageTest, EntriesLiveUnderThePrefixedKey) {
    KVStorageKey<std::string> key("Nimbl-Last-Session");
    storage.store(std::string("s-1"), key);
    EXPECT_EQ(defaults->string("ZQKVStorageNimbl-Last-Session"), "s-1");
    // The bare name must stay unused, or entries could collide with other users of the same
    // defaults.
    EXPECT_EQ(defaults->object("Nimbl-Last-Session"), std::nullopt);
    EXPECT_EQ(storage.value(key), "s-1");
    EXPECT_EQ(storage.object(key), PropertyList("s-1"));
}

TEST_F(KVStorageTest, TypedReadsConvertOnlyWhatBridges) {
    KVStorageKey<std::int64_t> number("n");
    KVStorageKey<bool> flag("b");
    KVStorageKey<double> real("d");
    storage.set(PropertyList("12"), number);  // a string under a numeric key
    EXPECT_EQ(storage.value(number), std::nullopt);
    storage.store(std::int64_t{7}, number);
    EXPECT_EQ(storage.value(number), 7);
    // The same entry is read through keys of other types: 7 converts to 7.0 but not to a Boolean,
    // whereas a stored true converts to 1.
    EXPECT_EQ(storage.value(KVStorageKey<double>("n")), 7.0);
    EXPECT_EQ(storage.value(KVStorageKey<bool>("n")), std::nullopt);  // 7 is no Boolean
    storage.store(true, flag);
    EXPECT_EQ(storage.value(flag), true);
    EXPECT_EQ(storage.value(KVStorageKey<int>("b")), 1);
    storage.store(2.5, real);
    EXPECT_EQ(storage.value(KVStorageKey<int>("d")), std::nullopt);  // not a whole number
    EXPECT_EQ(storage.value(KVStorageKey<std::string>("d")), std::nullopt);
}

TEST_F(KVStorageTest, ArraysAndDictionaries) {
    KVStorageKey<std::vector<std::string>> ids("ids");
    storage.setArray(std::vector<std::string>{"a", "b"}, ids);
    EXPECT_EQ(storage.array(ids), (std::vector<std::string>{"a", "b"}));
    // The elements "a" and "b" are no integers, and the whole array reads as nothing instead of a
    // partial or empty one.
    EXPECT_EQ(storage.array(KVStorageKey<std::vector<std::int64_t>>("ids")), std::nullopt);
    storage.removeArray(ids);
    EXPECT_EQ(storage.object(ids), std::nullopt);

    KVStorageKey<std::map<std::string, std::int64_t>> counters("counters");
    storage.setDictionary({{"x", 1}, {"y", 2}}, counters);
    EXPECT_EQ(storage.dictionary(counters), (std::map<std::string, std::int64_t>{{"x", 1}, {"y", 2}}));
    // Overwrites the integer counters with a text value under the same name, so the typed read
    // must reject what is now stored.
    storage.setDictionary({{"x", "one"}}, counters);
    EXPECT_EQ(storage.dictionary(counters), std::nullopt);
}

TEST_F(KVStorageTest, CodedValuesRoundTripAndOtherContentReadsAsNothing) {
    KVStorageKey<Session> key("session");
    EXPECT_EQ(storage.get(key, platform::JSONDecoder{}), std::nullopt);
    storage.setEncoded(Session{"abc", 3}, key, platform::JSONEncoder{});
    EXPECT_TRUE(defaults->data("ZQKVStoragesession").has_value());
    EXPECT_EQ(storage.get(key, platform::JSONDecoder{}), (Session{"abc", 3}));

    storage.set(PropertyList("a string, not bytes"), key);
    EXPECT_EQ(storage.get(key, platform::JSONDecoder{}), std::nullopt);
    // These bytes are valid JSON, but id is a number where text is expected and count is missing,
    // so decoding fails and get answers nothing.
    storage.set(PropertyList(platform::Data::fromString("{\"id\":1}")), key);
    EXPECT_EQ(storage.get(key, platform::JSONDecoder{}), std::nullopt);
}

TEST_F(KVStorageTest, RemovalsOfMissingEntriesDoNothing) {
    KVStorageKey<Session> coded("none");
    KVStorageKey<int> plain("none2");
    KVStorageKey<std::vector<int>> list("none3");
    storage.remove(coded);
    storage.removeValue(plain);
    storage.removeArray(list);
    // The removals must not leave placeholder entries behind either.
    EXPECT_TRUE(defaults->dictionaryRepresentation().empty());
}

TEST(TurnstilesStorage, PassesOnceUntilReset) {
    platform::test::World world;
    auto defaults = platform::UserDefaults::standard();
    TurnstilesStorage turnstiles(defaults);
    TurnstilesStorageKey key("onboarding");
    // The first call answers false and marks the flag; the later ones see the mark. After reset
    // the sequence starts again with false.
    EXPECT_FALSE(turnstiles.pass(key));
    EXPECT_TRUE(turnstiles.pass(key));
    EXPECT_TRUE(turnstiles.pass(key));
    EXPECT_EQ(defaults->string("ZQTurnstilesStorageonboarding"), "YES");
    turnstiles.reset(key);
    EXPECT_FALSE(turnstiles.hasPassed(key));
    EXPECT_FALSE(turnstiles.pass(key));

    // The comparison is exact: lower-case "yes", the number 1 and true are each stored under the
    // right key and still do not count as passed.
    for (PropertyList other : {PropertyList("yes"), PropertyList(1), PropertyList(true)}) {
        defaults->set(other, "ZQTurnstilesStorageother");
        EXPECT_FALSE(turnstiles.hasPassed(TurnstilesStorageKey("other"))) << other.description();
    }
}

}  // namespace
