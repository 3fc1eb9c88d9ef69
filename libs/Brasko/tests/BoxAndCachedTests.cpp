/*
 * Checks three value holders: Box, whose copies share one value; Cached, which keeps a decoded
 * value beside the bytes it came from; and ActorWrapped, which guards a value shared by tasks.
 * Settings is the sample payload, with its own encode and decode so that the JSON coders can
 * handle it. The Cached tests go from bytes to value to JSON text and back, and compare both the
 * value and the bytes. The ActorWrapped test needs a World in threaded mode, while the other tests
 * need none.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Brasko/ActorWrapped.hpp"
#include "Brasko/Box.hpp"
#include "Brasko/Cached.hpp"
#include "platform/foundation/JSONDecoder.hpp"
#include "platform/foundation/JSONEncoder.hpp"
#include "platform/testing/World.hpp"

namespace brasko {
namespace {

using platform::Data;
using platform::Task;

struct Settings {
    std::string name;
    std::int64_t count = 0;

    friend bool operator==(const Settings&, const Settings&) = default;
    void encode(platform::Encoder& encoder) const {
        auto c = encoder.container();
        c.encode("name", name);
        c.encode("count", count);
    }
    // Both keys are required: a missing one makes the decoder throw, which the bad-input test
    // relies on.
    static Settings decode(platform::Decoder& decoder) {
        auto c = decoder.container();
        return {c.decode<std::string>("name"), c.decode<std::int64_t>("count")};
    }
};

TEST(Box, CopiesShareOneValueAndExposeItsMembers) {
    Box<Settings> box(Settings{"a", 1});
    Box<Settings> sameBox = box;
    sameBox->name = "b";
    // Subscripting with a member pointer gives a reference into the shared value, so count goes
    // from 1 to 5 and box sees it too.
    sameBox[&Settings::count] += 4;
    EXPECT_EQ(box.value(), (Settings{"b", 5}));
    EXPECT_TRUE(box.isSameBox(sameBox));
    // Replaces the value inside the shared box and does not detach it, so the other copy reads the
    // new name.
    box.setValue(Settings{"c", 0});
    EXPECT_EQ(sameBox[&Settings::name], "c");
}

TEST(Box, ComparesByValue) {
    Box<int> one(1);
    Box<int> otherOne(1);
    Box<int> two(2);
    EXPECT_EQ(one, otherOne);
    // Equality looks at the values, while isSameBox asks whether both handles share storage; two
    // boxes built apart can be equal without being the same.
    EXPECT_FALSE(one.isSameBox(otherOne));
    EXPECT_TRUE(one < two);
    EXPECT_TRUE(one <= otherOne);
    EXPECT_TRUE(two > one);
    EXPECT_TRUE(two >= two);
    EXPECT_FALSE(two <= one);
}

TEST(Cached, NothingCachedCodesAsNull) {
    Cached<Settings> empty;
    EXPECT_FALSE(empty.isPresent());
    EXPECT_FALSE(empty.wrappedValue().has_value());
    EXPECT_FALSE(empty.encodedData().has_value());
    EXPECT_EQ(platform::JSONEncoder{}.encodeToString(empty), "null");
    auto decoded = platform::JSONDecoder{}.decode<Cached<Settings>>(std::string_view("null"));
    EXPECT_EQ(decoded, empty);
}

TEST(Cached, KeepsTheExactBytesThroughARoundTrip) {
    // The key order here differs from the order in which Settings encodes, so bytes produced by
    // encoding again would not match.
    const Data bytes = Data::fromString(R"({"count":3,"name":"x"})");
    Cached<Settings> cached(bytes);
    ASSERT_TRUE(cached.isPresent());
    EXPECT_EQ(cached.wrappedValue(), (Settings{"x", 3}));
    EXPECT_EQ(cached.encodedData(), bytes);

    const std::string json = platform::JSONEncoder{}.encodeToString(cached);
    // The bytes travel as one base64 string, not as a nested JSON object; this is what keeps them
    // exact.
    EXPECT_EQ(json, "\"" + bytes.base64EncodedString() + "\"");
    auto decoded = platform::JSONDecoder{}.decode<Cached<Settings>>(std::string_view(json));
    EXPECT_EQ(decoded, cached);
    EXPECT_EQ(decoded.encodedData(), bytes);
}

TEST(Cached, EqualValuesFromDifferentBytesAreUnequal) {
    Cached<Settings> first(Data::fromString(R"({"name":"x","count":3})"));
    Cached<Settings> reordered(Data::fromString(R"({"count":3,"name":"x"})"));
    EXPECT_EQ(first.wrappedValue(), reordered.wrappedValue());
    // Comparison covers the bytes, so key order alone makes two caches unequal even though their
    // decoded values match.
    EXPECT_FALSE(first == reordered);
    EXPECT_FALSE(first == Cached<Settings>());
    // With a value given, the bytes are not decoded: {} has neither field, yet construction
    // succeeds and the given value is returned.
    EXPECT_EQ(Cached<Settings>(Data::fromString("{}"), Settings{"trusted", 1}).wrappedValue(),
              (Settings{"trusted", 1}));
}

TEST(Cached, BadInputFailsWithTheDecodersError) {
    EXPECT_THROW(Cached<Settings>(Data::fromString(R"({"name":"x"})")), platform::DecodingError);
    // Text that is not JSON is checked against the broader platform::Error, not DecodingError as
    // in the other cases.
    EXPECT_THROW(Cached<Settings>(Data::fromString("not json")), platform::Error);
    // Not base64 text, and base64 of bytes that are not a Settings.
    EXPECT_THROW(platform::JSONDecoder{}.decode<Cached<Settings>>(std::string_view("\"%%%\"")),
                 platform::DecodingError);
    EXPECT_THROW(platform::JSONDecoder{}.decode<Cached<Settings>>(std::string_view("42")), platform::DecodingError);
    // Valid base64 around valid JSON, but an array where Settings expects keyed fields, so the
    // failure comes from the inner decoding.
    const std::string wrongShape = "\"" + Data::fromString("[1,2]").base64EncodedString() + "\"";
    EXPECT_THROW(platform::JSONDecoder{}.decode<Cached<Settings>>(std::string_view(wrongShape)),
                 platform::DecodingError);
}

TEST(Cached, CodesAsAFieldUnderItsOwnName) {
    struct State {
        Cached<Settings> settings;
        void encode(platform::Encoder& encoder) const {
            auto c = encoder.container();
            c.encode("settings", settings);
        }
        static State decode(platform::Decoder& decoder) {
            auto c = decoder.container();
            return {c.decode<Cached<Settings>>("settings")};
        }
    };
    // The cached bytes must also survive as a field of another type, where they sit under the key
    // settings.
    State state{Cached<Settings>(Data::fromString(R"({"name":"n","count":1})"))};
    const auto json = platform::JSONEncoder{}.encodeToString(state);
    auto back = platform::JSONDecoder{}.decode<State>(std::string_view(json));
    EXPECT_EQ(back.settings, state.settings);
}

TEST(ActorWrapped, MutationsFromManyTasksAreNotLost) {
    // Real threads are needed here so that the increments can actually compete.
    platform::test::World world(platform::test::World::Mode::threaded);
    auto counter = std::make_shared<ActorWrapped<int>>(0);
    std::vector<Task<void>> tasks;
    for (int i = 0; i < 200; ++i) {
        // Each task holds its own shared_ptr copy, and mutate does the read and the write as one
        // step. Split into value and then set, two tasks could read the same number and lose an
        // increment.
        tasks.push_back(platform::startTask([counter]() -> Task<void> {
            co_await counter->mutate([](int& value) { ++value; });
        }));
    }
    // The tasks must all be finished before the total is read.
    for (auto& task : tasks) world.run(task);
    EXPECT_EQ(world.run(counter->value()), 200);
    world.run(counter->set(7));
    EXPECT_EQ(world.run(counter->value()), 7);
    world.run(counter->setValue(8));
    EXPECT_EQ(world.run(counter->value()), 8);
}

}  // namespace
}  // namespace brasko
