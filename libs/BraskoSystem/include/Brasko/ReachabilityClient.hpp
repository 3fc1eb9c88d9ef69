#pragma once
// Whether the device has a usable network path and over which kind of
// interface: a value read on demand (`state`) and a sequence of changes
// (`stream`). A record of two closures, callable from any thread and freely
// copied: `live()` over the platform's path monitor, `reachableViaWifi()`
// with fixed answers.
//
// Live delivery: path updates are buffered until the first subscriber
// registers, which then receives every state reported since the client was
// made (the monitor's first report included); later subscribers receive
// only states reported after they registered; a subscriber whose consumer is
// cancelled or lets its stream go is removed, the others go on.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/concurrency/AsyncStream.hpp"
#include "platform/core/DeviceProfile.hpp"
#include "platform/foundation/Coding.hpp"
#include "platform/net/NWPathMonitor.hpp"

namespace brasko {

class ReachabilityClient {
public:
    /// Coded as an object with one member named after the case, whose value
    /// is an empty object: {"wifi": {}}.
    enum class Interface { other, wifi, cellular, wiredEthernet, loopback };

    struct State {
        static constexpr std::string_view codingTypeName = "State";

        bool isReachable = false;
        /// The kind of the first interface the path lists; absent when none.
        std::optional<Interface> interface;

        friend bool operator==(const State&, const State&) = default;

        /// {"isReachable": Bool, "interface": Interface} ("interface" only when present).
        void encode(platform::Encoder& encoder) const;
        static State decode(platform::Decoder& decoder);
    };

    std::function<State()> state;
    std::function<platform::AsyncStream<State>()> stream;

    /// A client over a new path monitor, started on the shared client queue
    /// "reachability_client" before this returns.
    static ReachabilityClient live();
    /// Always reachable over Wi-Fi; its stream never delivers and never ends
    /// by itself.
    static ReachabilityClient reachableViaWifi();

    /// The state of a path: reachable only when satisfied; the first
    /// available interface's kind. Unknown values are logged as errors and
    /// read as not reachable / `other`.
    static State stateOf(const platform::net::NWPath& path);
    /// The case name ("wifi"), as the coded form and the log lines write it.
    static std::string name(Interface interface);
};

}  // namespace brasko

template <>
struct platform::Coding<brasko::ReachabilityClient::Interface> {
    static void encode(brasko::ReachabilityClient::Interface value, platform::Encoder& encoder);
    static brasko::ReachabilityClient::Interface decode(platform::Decoder& decoder);
};
template <>
struct platform::CodingTypeName<brasko::ReachabilityClient::Interface> {
    static std::string get() { return "Interface"; }
};
