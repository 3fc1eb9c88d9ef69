// The conversion-value operations: the strategy x operation table, the
// platform calls per system version, the backend's answer and strategy.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "AdNetwork/ConversionValue.hpp"
#include "Nimbl/NimblRecorder.hpp"
#include "Vantor/AppSettings.hpp"
#include "platform/foundation/JSONDecoder.hpp"
#include "platform/system/AdNetworkAttribution.hpp"
#include "platform/system/OperatingSystemVersion.hpp"
#include "platform/testing/World.hpp"

namespace adnetwork {
namespace {

using Coarse = AdNetwork::CoarseConversionValue;
using Kind = nimbl::NimblRecorder::Kind;

/// An ad-network client that writes what it is told as lines.
AdNetwork recording(std::vector<std::string>& log) {
    // Gives a leading space and the raw value, or nothing, so 40 with high and a lock becomes
    // "postback 40 high locked" and 1 without a coarse value becomes "postback 1 locked".
    auto coarse = [](std::optional<Coarse> c) { return c ? " " + std::string(platform::rawValue(*c)) : std::string(); };
    // The log is held by reference and must outlive the client; the coarse helper is a local, so
    // it is copied.
    return AdNetwork{
        [&log] { log.push_back("register"); },
        [&log](std::int64_t v) { log.push_back("update " + std::to_string(v)); },
        [&log, coarse](std::int64_t v, std::optional<Coarse> c, bool lock) {
            log.push_back("postback " + std::to_string(v) + coarse(c) + (lock ? " locked" : ""));
        },
    };
}

platform::Task<AdNetworkResponse> answer(AdNetworkResponse response) { co_return response; }
platform::Task<AdNetworkResponse> failure() {
    throw std::runtime_error("backend down");
    // Never reached, but it makes this function a coroutine, so the error travels through the task
    // instead of leaving the plain call.
    co_return AdNetworkResponse{};
}

enum class Operation { sync, commit };

// One strategy and operation with the answer it is given and the exact effects expected of it.
struct Row {
    const char* name;
    SKANStrategy strategy;
    Operation operation;
    AdNetworkResponse response;
    // What the state returns when read; only an old commit uses it.
    std::optional<std::int64_t> storedBefore;
    std::vector<std::string> platformCalls;
    int requests;
    std::optional<nimbl::NimblDictionary> event;
    // The outer optional tells whether a store happened, the inner one what was stored. An empty
    // answer to a sync is a set outer with an empty inner.
    std::optional<std::optional<std::int64_t>> storedAfter;  // none: nothing stored
};

// Builds the expected event parameters. Without a coarse value the key is left out, not set to
// null, which matches what the operations send.
nimbl::NimblDictionary event(const char* strategy, std::int64_t value, const char* coarse = nullptr) {
    nimbl::NimblDictionary p{{"skan_strategy", brasko::JSONValue(strategy)}, {"conversion_value", brasko::JSONValue(value)}};
    if (coarse) p.emplace("coarse_value", brasko::JSONValue(coarse));
    return p;
}

TEST(ConversionValue, EachStrategyAndOperationDoesItsPart) {
    using S = SKANStrategy;
    using O = Operation;
    const AdNetworkResponse high{40, Coarse::high};
    // The old commits are given an answer of 40 but expect no request: 7 comes from the stored
    // value and 1 from the default. An empty answer gives 0 in a sync and 1 in a commit. In the
    // skan3 commit, medium appears in the event but not in the platform call, which takes only the
    // fine value.
    const std::vector<Row> rows{
        {"ignore sync", S::ignore, O::sync, high, 3, {}, 0, std::nullopt, std::nullopt},
        {"ignore commit", S::ignore, O::commit, high, 3, {}, 0, std::nullopt, std::nullopt},
        {"old sync", S::old, O::sync, {12, std::nullopt}, std::nullopt, {"register"}, 1, std::nullopt,
         std::optional<std::int64_t>(12)},
        {"skan3 sync, empty answer", S::skan3, O::sync, {}, 5, {"register", "update 0"}, 1, event("skan3", 0),
         std::optional<std::int64_t>()},
        {"skan4 sync", S::skan4, O::sync, high, std::nullopt, {"register", "postback 40 high"}, 1,
         event("skan4", 40, "high"), std::optional<std::int64_t>(40)},
        {"old commit, nothing stored", S::old, O::commit, high, std::nullopt, {"update 1"}, 0, event("old", 1),
         std::nullopt},
        {"old commit", S::old, O::commit, high, 7, {"update 7"}, 0, event("old", 7), std::nullopt},
        {"skan3 commit", S::skan3, O::commit, {5, Coarse::medium}, 7, {"update 5"}, 1, event("skan3", 5, "medium"),
         std::nullopt},
        {"skan4 commit", S::skan4, O::commit, high, std::nullopt, {"postback 40 high locked"}, 1,
         event("skan4", 40, "high"), std::nullopt},
        {"skan4 commit, empty answer", S::skan4, O::commit, {}, std::nullopt, {"postback 1 locked"}, 1,
         event("skan4", 1), std::nullopt},
    };
    for (const auto& row : rows) {
        platform::test::World world;
        auto nimbl = std::make_shared<nimbl::NimblRecorder>();
        std::vector<std::string> calls;
        int requests = 0;
        std::optional<std::optional<std::int64_t>> stored;
        // These closures refer to locals of this round, which is enough because the task is run to
        // its end before the round is over.
        ConversionValueState state{[&] { return row.strategy; }, [&] { return row.storedBefore; },
                                   [&](std::optional<std::int64_t> v) { stored = v; }};
        // Counts calls of the request itself, so a strategy that should not ask the backend shows
        // 0.
        ConversionValueRequest request = [&] {
            ++requests;
            return answer(row.response);
        };
        auto task = row.operation == Operation::sync ? syncConversionValue(request, nimbl, state, recording(calls))
                                                     : commitConversionValue(request, nimbl, state, recording(calls));
        world.run(std::move(task));
        // Comparing whole lists checks the order as well, such as registration before the update.
        EXPECT_EQ(calls, row.platformCalls) << row.name;
        EXPECT_EQ(requests, row.requests) << row.name;
        // Compares both optional levels, so storing nothing and storing an empty value are told
        // apart.
        EXPECT_EQ(stored, row.storedAfter) << row.name;
        const auto events = nimbl->calls(Kind::customEvent);
        if (row.event) {
            // An assertion that ends the test, because the lines below read the first event.
            ASSERT_EQ(events.size(), 1u) << row.name;
            EXPECT_EQ(events[0].name, "SKAdNetworkConversionValueUpdated");
            EXPECT_EQ(events[0].parameters, *row.event) << row.name;
        } else {
            EXPECT_TRUE(events.empty()) << row.name;
        }
    }
}

TEST(ConversionValue, AFailedAnswerIsThrownWithNothingStoredUpdatedOrReported) {
    platform::test::World world;
    // The ignore strategy is left out: it returns before the request and so has no error to throw.
    for (auto strategy : {SKANStrategy::old, SKANStrategy::skan3, SKANStrategy::skan4}) {
        auto nimbl = std::make_shared<nimbl::NimblRecorder>();
        std::vector<std::string> calls;
        // A flag instead of the value, so that storing an empty optional would count as well.
        bool stored = false;
        ConversionValueState state{[&] { return strategy; }, [] { return std::optional<std::int64_t>(); },
                                   [&](std::optional<std::int64_t>) { stored = true; }};
        EXPECT_THROW(world.run(syncConversionValue(&failure, nimbl, state, recording(calls))), std::runtime_error);
        // Registration precedes the request, so it stays done when the request fails.
        EXPECT_EQ(calls, std::vector<std::string>{"register"});
        EXPECT_FALSE(stored);
        EXPECT_TRUE(nimbl->calls().empty());
        // An old commit makes no request; it would send the default 1 instead of throwing.
        if (strategy != SKANStrategy::old) {
            // Drops the registration logged by sync, so that commit can be checked for no calls at
            // all.
            calls.clear();
            EXPECT_THROW(world.run(commitConversionValue(&failure, nimbl, state, recording(calls))), std::runtime_error);
            EXPECT_TRUE(calls.empty());
            EXPECT_TRUE(nimbl->calls().empty());
        }
    }
}

TEST(ConversionValue, ThePlatformGetsTheCallsItsSystemVersionHas) {
    using platform::system::AdNetworkAttribution;
    using Call = platform::system::AdNetworkCall;
    struct Case {
        const char* version;
        std::optional<Coarse> coarse;
        std::vector<Call> calls;
    };
    // The same three client calls are made in each case. On 16.1 a coarse value selects the
    // postback call with its lock; without one, or on 15.0, that call becomes a plain update of 40
    // and the lock is dropped. On 13.7 only the registration gets through.
    const std::vector<Case> cases{
        {"16.1", Coarse::high,
         {{Call::Kind::registerAppForAdNetworkAttribution},
          {Call::Kind::updatePostbackConversionValue, 40, platform::system::CoarseConversionValue::high, true},
          {Call::Kind::updateConversionValue, 40}}},
        {"16.1", std::nullopt, {{Call::Kind::registerAppForAdNetworkAttribution}, {Call::Kind::updateConversionValue, 40},
                                {Call::Kind::updateConversionValue, 40}}},
        {"15.0", Coarse::high, {{Call::Kind::registerAppForAdNetworkAttribution}, {Call::Kind::updateConversionValue, 40},
                                {Call::Kind::updateConversionValue, 40}}},
        {"13.7", Coarse::high, {{Call::Kind::registerAppForAdNetworkAttribution}}},
    };
    for (const auto& c : cases) {
        // The call list is compared in full and not cleared here, so each case depends on starting
        // with an empty one.
        platform::test::World world;
        // Set before the client is built and called, so that both happen under the case's version.
        platform::system::setOperatingSystemVersion(c.version);
        const auto live = AdNetwork::live();
        live._register();
        live._updatePostbackConversionValue(40, c.coarse, true);
        live._updateConversionValue(40);
        EXPECT_EQ(AdNetworkAttribution::calls(), c.calls) << c.version;
    }
}

TEST(ConversionValueAnswer, DecodesOptionalMembersAndRefusesUnknownOnes) {
    const platform::JSONDecoder decoder;
    auto decode = [&](const char* json) { return decoder.decode<AdNetworkResponse>(platform::Data::fromString(json)); };
    EXPECT_EQ(decode(R"({"conversion_value":40,"coarse_value":"high"})"), (AdNetworkResponse{40, Coarse::high}));
    EXPECT_EQ(decode(R"({})"), AdNetworkResponse{});
    // An explicit null decodes like a missing member, to an empty optional.
    EXPECT_EQ(decode(R"({"conversion_value":null,"coarse_value":null})"), AdNetworkResponse{});
    // A member may be absent, but a wrong one is an error and is not read as absent: an unknown
    // coarse value, a fraction, a quoted number, and an array in place of the object.
    for (const char* bad : {R"({"coarse_value":"extreme"})", R"({"conversion_value":12.5})",
                            R"({"conversion_value":"12"})", R"([])"}) {
        EXPECT_THROW(decode(bad), platform::DecodingError) << bad;
    }
    // An empty member is left out when encoding, not written as null.
    EXPECT_EQ(platform::JSONEncoder().encodeToString(AdNetworkResponse{12, std::nullopt}), R"({"conversion_value":12})");
}

TEST(ConversionValueStrategy, AMissingNullOrUnknownSettingIsTheOldStrategy) {
    // Only the settings mirror varies between the checks, so the strategy found can depend on
    // nothing else here.
    auto settingsWith = [](brasko::JSONValue mirror) {
        return vantor::SetupResponseSettings<vantor::AppSettings>(
            vantor::AppSettings::defaultSettings(), vantor::VantorModels::SpecialSettings::placeholder(false, false, {}),
            std::move(mirror));
    };
    EXPECT_EQ(skanStrategy(settingsWith(brasko::JSONValue::dictionaryLiteral({{"skan_strategy", "skan4"}}))),
              SKANStrategy::skan4);
    // An explicit ignore must stay distinct from the fallback: ignore does nothing, while old
    // still registers and sends a value at commit.
    EXPECT_EQ(skanStrategy(settingsWith(brasko::JSONValue::dictionaryLiteral({{"skan_strategy", "ignore"}}))),
              SKANStrategy::ignore);
    // In turn: no key, a null, an unknown name and a number instead of a string. Each falls back
    // to old without an error.
    for (const auto& mirror : {brasko::JSONValue::dictionaryLiteral({}),
                               brasko::JSONValue::dictionaryLiteral({{"skan_strategy", nullptr}}),
                               brasko::JSONValue::dictionaryLiteral({{"skan_strategy", "skan5"}}),
                               brasko::JSONValue::dictionaryLiteral({{"skan_strategy", 4}})}) {
        EXPECT_EQ(skanStrategy(settingsWith(mirror)), SKANStrategy::old);
    }
}

}  // namespace
}  // namespace adnetwork
