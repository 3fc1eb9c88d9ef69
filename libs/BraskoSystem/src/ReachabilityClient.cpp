/*
 * Turns network path updates into State values and hands them to callers on request or as streams.
 * In a live client, stateOf converts each path the monitor reports and a Multicast passes the
 * result to the subscriber streams, while the state closure asks the monitor directly. One mutex
 * guards the Multicast's buffer and subscriber list, because updates, new streams and terminations
 * may come from different threads. The remaining functions encode and decode State and Interface,
 * with an interface travelling as an object key.
 */
#include "Brasko/ReachabilityClient.hpp"

#include <algorithm>
#include <array>
#include <deque>
#include <memory>
#include <mutex>

#include "Brasko/Logger.hpp"
#include "platform/concurrency/SerialExecutor.hpp"
#include "platform/foundation/DecodingError.hpp"

namespace brasko {
namespace {

using State = ReachabilityClient::State;
using Interface = ReachabilityClient::Interface;

// Decoding tries only the interfaces listed here, so a new enumerator has to be added both to this
// array and to name(); otherwise its key is not recognised.
constexpr std::array<Interface, 5> allInterfaces = {Interface::other, Interface::wifi, Interface::cellular,
                                                    Interface::wiredEthernet, Interface::loopback};

const Logger& logger() {
    static const Logger instance = Logger::live("Brasko.ReachabilityClient", LogLevel::error);
    return instance;
}

// Created once per process on first use; shared by every live client.
const std::shared_ptr<platform::SerialExecutor>& clientQueue() {
    static const auto queue = platform::SerialExecutor::make("reachability_client");
    return queue;
}

std::string statusName(platform::NetworkPathStatus status) {
    switch (status) {
        case platform::NetworkPathStatus::satisfied: return "satisfied";
        case platform::NetworkPathStatus::unsatisfied: return "unsatisfied";
        case platform::NetworkPathStatus::requiresConnection: return "requiresConnection";
    }
    // stateOf calls this only after its own switch has handled the named cases, so the number is
    // what gets logged there: a status value of 9 gives "9".
    return std::to_string(static_cast<int>(status));
}

std::string describe(const State& state) {
    return std::string("State(isReachable: ") + (state.isReachable ? "true" : "false") +
           ", interface: " + (state.interface ? ReachabilityClient::name(*state.interface) : "nil") + ")";
}

// Fans the states of one base sequence out to any number of subscriber
// streams. Until the first subscriber registers, states wait in the base
// buffer; from then on each state goes to the subscribers registered at that
// moment, and a state with no subscriber reaches nobody.
class Multicast : public std::enable_shared_from_this<Multicast> {
public:
    // Copies the subscriber list under the lock and delivers after releasing it, so remove() can
    // take the mutex if a delivery ends a stream. Overlapping calls could deliver out of order, so
    // ordering rests on the caller yielding one state at a time.
    void yield(const State& state) {
        std::vector<Subscriber> targets;
        {
            std::lock_guard lock(mutex_);
            if (!reading_) {
                base_.push_back(state);
                return;
            }
            targets = subscribers_;
        }
        for (const auto& s : targets) s.continuation.yield(state);
    }

    platform::AsyncStream<State> makeStream() {
        auto [stream, continuation] = platform::AsyncStream<State>::makeStream();
        const std::uint64_t id = nextId_++;
        // The Multicast holds the continuation and the continuation holds this handler, so a
        // shared pointer here would form a cycle. weak_from_this only gives a usable pointer when
        // the object is owned by a shared_ptr, as it is in live().
        std::weak_ptr<Multicast> weak = weak_from_this();
        continuation.setOnTermination([weak, id](platform::StreamTermination) {
            if (auto self = weak.lock()) self->remove(id);
        });
        std::deque<State> backlog;
        {
            std::lock_guard lock(mutex_);
            subscribers_.push_back(Subscriber{id, continuation});
            // Only the first call finds a backlog. At that point the new subscriber is alone in
            // the list, because every registration sets reading_ under this same lock.
            if (!reading_) {
                reading_ = true;
                backlog.swap(base_);
            }
            // The backlog goes out under the lock so that no later state
            // overtakes it.
            for (const auto& state : backlog) {
                for (const auto& s : subscribers_) s.continuation.yield(state);
            }
        }
        return std::move(stream);
    }

private:
    struct Subscriber {
        std::uint64_t id;
        platform::AsyncStream<State>::Continuation continuation;
    };

    void remove(std::uint64_t id) {
        std::lock_guard lock(mutex_);
        std::erase_if(subscribers_, [id](const Subscriber& s) { return s.id == id; });
    }

    std::mutex mutex_;
    std::deque<State> base_;
    // Changes from false to true once and stays there: after the last subscriber leaves, states
    // are dropped and not buffered again.
    bool reading_ = false;
    std::vector<Subscriber> subscribers_;
    // Atomic because makeStream takes the id before it locks mutex_.
    std::atomic<std::uint64_t> nextId_{1};
};

}  // namespace

std::string ReachabilityClient::name(Interface interface) {
    switch (interface) {
        case Interface::other: return "other";
        case Interface::wifi: return "wifi";
        case Interface::cellular: return "cellular";
        case Interface::wiredEthernet: return "wiredEthernet";
        case Interface::loopback: return "loopback";
    }
    // A value outside the enumerators is written as "other" and therefore decodes as
    // Interface::other.
    return "other";
}

ReachabilityClient::State ReachabilityClient::stateOf(const platform::net::NWPath& path) {
    State state;
    switch (path.status) {
        case platform::NetworkPathStatus::satisfied: state.isReachable = true; break;
        case platform::NetworkPathStatus::unsatisfied:
        case platform::NetworkPathStatus::requiresConnection: state.isReachable = false; break;
        default:
            logger().error("Unknown status: " + statusName(path.status));
            state.isReachable = false;
    }
    // Only the first interface counts: a satisfied path listing wifi and then cellular gives
    // {true, wifi}. The choice does not depend on reachability, so an unsatisfied path can still
    // name an interface.
    if (!path.availableInterfaces.empty()) {
        switch (const auto type = path.availableInterfaces.front()) {
            case platform::NetworkInterface::other: state.interface = Interface::other; break;
            case platform::NetworkInterface::wifi: state.interface = Interface::wifi; break;
            case platform::NetworkInterface::cellular: state.interface = Interface::cellular; break;
            case platform::NetworkInterface::wiredEthernet: state.interface = Interface::wiredEthernet; break;
            case platform::NetworkInterface::loopback: state.interface = Interface::loopback; break;
            default:
                logger().error("Unknown interface: " + std::to_string(static_cast<int>(type)));
                state.interface = Interface::other;
        }
    }
    return state;
}

ReachabilityClient ReachabilityClient::live() {
    auto multicast = std::make_shared<Multicast>();
    auto monitor = platform::net::NWPathMonitor::make();
    monitor->pathUpdateHandler = [multicast](const platform::net::NWPath& path) {
        const State state = stateOf(path);
        logger().debug("state: " + describe(state));
        multicast->yield(state);
    };
    // The handler is installed before the start so that the first update already finds it.
    monitor->start(clientQueue());
    ReachabilityClient client;
    // This closure keeps the monitor alive; the stream closure holds only the Multicast.
    client.state = [monitor] { return stateOf(monitor->currentPath()); };
    client.stream = [multicast] { return multicast->makeStream(); };
    return client;
}

ReachabilityClient ReachabilityClient::reachableViaWifi() {
    ReachabilityClient client;
    client.state = [] { return State{true, Interface::wifi}; };
    client.stream = [] {
        // The producer is dropped at once; nothing ever finishes the stream.
        auto [stream, continuation] = platform::AsyncStream<State>::makeStream();
        return std::move(stream);
    };
    return client;
}

void ReachabilityClient::State::encode(platform::Encoder& encoder) const {
    auto c = encoder.container();
    c.encode("isReachable", isReachable);
    c.encode("interface", interface);
}

ReachabilityClient::State ReachabilityClient::State::decode(platform::Decoder& decoder) {
    auto c = decoder.container();
    State state;
    state.isReachable = c.decode<bool>("isReachable");
    // The interface key may be absent, unlike isReachable. Both key strings must stay the same as
    // in encode.
    state.interface = c.decodeIfPresent<Interface>("interface");
    return state;
}

}  // namespace brasko

void platform::Coding<brasko::ReachabilityClient::Interface>::encode(brasko::ReachabilityClient::Interface value,
                                                                      platform::Encoder& encoder) {
    auto c = encoder.container();
    c.nestedContainer(brasko::ReachabilityClient::name(value));
}

brasko::ReachabilityClient::Interface platform::Coding<brasko::ReachabilityClient::Interface>::decode(
    platform::Decoder& decoder) {
    using brasko::ReachabilityClient;
    auto c = decoder.container();
    std::vector<std::pair<std::string, ReachabilityClient::Interface>> found;
    // Unknown keys are skipped, not rejected: {"wifi":{},"x":{}} decodes to wifi, while {} gives
    // no match and {"wifi":{},"cellular":{}} gives two, and both of those throw.
    for (const auto& key : c.allKeys()) {
        for (auto candidate : brasko::allInterfaces) {
            if (key == ReachabilityClient::name(candidate)) found.emplace_back(key, candidate);
        }
    }
    if (found.size() != 1) {
        throw platform::DecodingError::typeMismatch(
            platform::codingTypeName<ReachabilityClient::Interface>(),
            platform::DecodingError::Context{c.codingPath(), "Invalid number of keys found, expected one.", nullptr});
    }
    (void)c.nestedContainer(found.front().first);  // the value must be an object; its contents are ignored
    return found.front().second;
}
