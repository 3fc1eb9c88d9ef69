/*
 * Checks how ReachabilityClient turns network paths into states, codes those states as JSON and
 * hands them to subscribers. The state tests call the conversion and the coders directly. The live
 * tests set a simulated network path, run the world until idle so that the monitor and the
 * subscriber tasks can act, and then compare what each Subscriber collected. The last test covers
 * the client with a fixed answer, whose stream stays silent.
 */
#include <gtest/gtest.h>

#include "Brasko/ReachabilityClient.hpp"
#include "platform/concurrency/Task.hpp"
#include "platform/foundation/DecodingError.hpp"
#include "platform/foundation/JSONDecoder.hpp"
#include "platform/foundation/JSONEncoder.hpp"
#include "platform/testing/World.hpp"

using brasko::ReachabilityClient;
using Interface = ReachabilityClient::Interface;
using State = ReachabilityClient::State;
using platform::NetworkInterface;
using platform::NetworkPathStatus;

namespace {

// Collects what a subscriber receives until its task is cancelled.
struct Subscriber {
    // The subscription is taken here, in the constructor, so where a test declares a Subscriber
    // decides which states it can get. The loop ends when next() gives no state, as it does after
    // cancellation.
    explicit Subscriber(const ReachabilityClient& client)
        : stream(client.stream()), task(platform::startTask([this]() -> platform::Task<void> {
              while (auto state = co_await stream.next()) received.push_back(*state);
          })) {}
    // The running task writes through this, so the object must stay where it was built; deleting
    // the copies rules out moves too.
    Subscriber(const Subscriber&) = delete;
    Subscriber& operator=(const Subscriber&) = delete;

    // Members are built in this order: the task comes last because its loop uses both the stream
    // and the received list.
    platform::AsyncStream<State> stream;
    std::vector<State> received;
    platform::Task<void> task;
};

State reachable(std::optional<Interface> interface) { return State{true, interface}; }
State unreachable(std::optional<Interface> interface = std::nullopt) { return State{false, interface}; }

std::string encoded(const State& state) {
    platform::JSONEncoder encoder;
    // Sorted keys give one fixed text to compare with, "interface" before "isReachable".
    encoder.outputFormatting = platform::JSONEncoder::OutputFormatting::sortedKeys;
    return encoder.encodeToString(state);
}

}  // namespace

TEST(ReachabilityClientState, APathBecomesAStateByItsStatusAndFirstInterface) {
    // The order of interfaces matters: wifi then cellular gives wifi, and the reverse gives
    // cellular. An unsatisfied path still keeps its interface.
    const std::pair<platform::net::NWPath, State> cases[] = {
        {{NetworkPathStatus::satisfied, {}}, reachable(std::nullopt)},
        {{NetworkPathStatus::unsatisfied, {NetworkInterface::wifi}}, unreachable(Interface::wifi)},
        {{NetworkPathStatus::requiresConnection, {}}, unreachable()},
        {{NetworkPathStatus::satisfied, {NetworkInterface::wifi, NetworkInterface::cellular}}, reachable(Interface::wifi)},
        {{NetworkPathStatus::satisfied, {NetworkInterface::cellular, NetworkInterface::wifi}},
         reachable(Interface::cellular)},
        {{NetworkPathStatus::satisfied, {NetworkInterface::wiredEthernet}}, reachable(Interface::wiredEthernet)},
        {{NetworkPathStatus::satisfied, {NetworkInterface::loopback}}, reachable(Interface::loopback)},
        {{NetworkPathStatus::satisfied, {NetworkInterface::other}}, reachable(Interface::other)},
        // Values the tables do not know read as not reachable / other.
        {{static_cast<NetworkPathStatus>(7), {NetworkInterface::wifi}}, unreachable(Interface::wifi)},
        {{NetworkPathStatus::satisfied, {static_cast<NetworkInterface>(9)}}, reachable(Interface::other)},
    };
    for (const auto& [path, expected] : cases) {
        EXPECT_EQ(ReachabilityClient::stateOf(path), expected) << encoded(expected);
    }
}

TEST(ReachabilityClientState, IsCodedWithTheInterfaceAsASingleCaseObject) {
    // A state without an interface leaves the key out instead of writing null, though decoding
    // accepts null as well.
    EXPECT_EQ(encoded(unreachable()), R"({"isReachable":false})");
    EXPECT_EQ(encoded(reachable(Interface::wiredEthernet)), R"({"interface":{"wiredEthernet":{}},"isReachable":true})");

    platform::JSONDecoder decoder;
    auto decode = [&](std::string_view json) { return decoder.decode<State>(json); };
    EXPECT_EQ(decode(R"({"isReachable":true,"interface":null})"), reachable(std::nullopt));
    // Keys that name no interface are ignored: "note" does not count as a second key, and neither
    // does the content of the case's object matter.
    EXPECT_EQ(decode(R"({"isReachable":true,"interface":{"cellular":{"x":1},"note":3}})"), reachable(Interface::cellular));
    // isReachable is required; there is no default for it.
    EXPECT_THROW(decode(R"({"interface":{"wifi":{}}})"), platform::DecodingError);

    // Two known cases, none, and one unknown name all fail alike. "lte" is not counted, so that
    // object has zero usable keys, not one.
    for (std::string_view bad : {R"({"isReachable":true,"interface":{"wifi":{},"cellular":{}}})",
                                 R"({"isReachable":true,"interface":{}})", R"({"isReachable":true,"interface":{"lte":{}}})"}) {
        try {
            decode(bad);
            // Reached only if decoding did not throw; the failure is not fatal, so the remaining
            // texts are still tried.
            ADD_FAILURE() << bad;
        } catch (const platform::DecodingError& e) {
            EXPECT_EQ(e.kind(), platform::DecodingError::Kind::typeMismatch) << bad;
            EXPECT_EQ(e.debugDescriptionText(), "Invalid number of keys found, expected one.") << bad;
            EXPECT_EQ(platform::codingPathString(e.codingPath()), "interface");
        }
    }
    try {
        decode(R"({"isReachable":true,"interface":{"wifi":1}})");
        ADD_FAILURE() << "the case's value must be an object";
    } catch (const platform::DecodingError& e) {
        EXPECT_EQ(e.kind(), platform::DecodingError::Kind::typeMismatch);
        // The kind is the same as for a wrong key count, so the text must differ to show that the
        // count passed and the value itself was refused.
        EXPECT_NE(e.debugDescriptionText(), "Invalid number of keys found, expected one.");
    }
}

TEST(ReachabilityClientLive, EarlySubscribersGetEveryStateLateOnesOnlyLaterStates) {
    platform::test::World world;
    platform::net::setNetworkPath(NetworkPathStatus::satisfied, {NetworkInterface::wifi});
    auto client = ReachabilityClient::live();
    // Both subscribe before the world first runs, so neither can miss the first report.
    Subscriber first(client);
    Subscriber second(client);
    world.runUntilIdle();  // the monitor's first report
    EXPECT_EQ(first.received, std::vector<State>{reachable(Interface::wifi)});
    EXPECT_EQ(second.received, first.received);

    platform::net::setNetworkPath(NetworkPathStatus::unsatisfied, {});
    world.runUntilIdle();
    // Joins after the unreachable state went out to the others, so its list starts with the next
    // change, cellular.
    Subscriber late(client);
    world.runUntilIdle();
    EXPECT_TRUE(late.received.empty()) << "nobody is given the current state on subscribing";

    platform::net::setNetworkPath(NetworkPathStatus::satisfied, {NetworkInterface::cellular});
    world.runUntilIdle();
    const std::vector<State> all{reachable(Interface::wifi), unreachable(), reachable(Interface::cellular)};
    EXPECT_EQ(first.received, all);
    EXPECT_EQ(second.received, all);
    EXPECT_EQ(late.received, std::vector<State>{reachable(Interface::cellular)});

    // One consumer stops; the others go on.
    second.task.cancel();
    // Lets the cancelled task finish before the path changes again; second then stays at three
    // states while the others get a fourth.
    world.runUntilIdle();
    platform::net::setNetworkPath(NetworkPathStatus::satisfied, {NetworkInterface::loopback});
    world.runUntilIdle();
    EXPECT_EQ(first.received.back(), reachable(Interface::loopback));
    EXPECT_EQ(late.received.back(), reachable(Interface::loopback));
    EXPECT_EQ(second.received.size(), 3u);
    EXPECT_EQ(client.state(), reachable(Interface::loopback)) << "state reads the current path";
    // The tasks must end while their subscribers still exist, since they write into them.
    first.task.cancel();
    late.task.cancel();
    world.runUntilIdle();
}

TEST(ReachabilityClientLive, UpdatesBeforeTheFirstSubscriberWaitForIt) {
    platform::test::World world;
    auto client = ReachabilityClient::live();
    // No path was set, so this first report carries the world's starting path, which the expected
    // list shows to be wifi.
    world.runUntilIdle();
    platform::net::setNetworkPath(NetworkPathStatus::requiresConnection, {});
    world.runUntilIdle();
    Subscriber first(client);
    world.runUntilIdle();
    // Both states were held back until someone subscribed, and arrive in order. Once a first
    // subscriber exists, later ones get no such backlog.
    EXPECT_EQ(first.received, (std::vector<State>{reachable(Interface::wifi), unreachable()}));
    first.task.cancel();
    world.runUntilIdle();
}

TEST(ReachabilityClientFixed, ReachableViaWifiAnswersWifiAndItsStreamOnlyEndsWhenCancelled) {
    platform::test::World world;
    // The device path is made to disagree with the fixed answer, so wifi below cannot have come
    // from it.
    platform::net::setNetworkPath(NetworkPathStatus::unsatisfied, {});
    auto client = ReachabilityClient::reachableViaWifi();
    EXPECT_EQ(client.state(), reachable(Interface::wifi));
    Subscriber waiting(client);
    world.runUntilIdle();
    // Still waiting: the stream has neither given a state nor ended by itself.
    EXPECT_FALSE(waiting.task.isDone());
    waiting.task.cancel();
    world.runUntilIdle();
    EXPECT_TRUE(waiting.task.isDone());
    EXPECT_TRUE(waiting.received.empty());
}
