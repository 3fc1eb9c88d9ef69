#pragma once
// One ordered log of what the app tells the third-party SDK fakes (the
// engagement, analytics, AppsFlyer, search-ads and store-review fakes, and
// the attribution SDK's events): the SDK's name, the method and its
// arguments as text. Tests read it to see the order across SDKs; the host
// prints it. Each fake also keeps typed state of its own. It keeps the newest
// `maxCalls` calls; a reset empties it.
//
//   for (const auto& call : SDKCallLog::calls("Leanplum")) std::cout << call.text() << "\n";
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/PropertyList.hpp"

namespace platform::services {

struct SDKCall {
    std::string sdk;
    std::string method;
    std::vector<std::string> arguments;

    /// "Leanplum.track(\"call_recording_button\", {})".
    std::string text() const;
    friend bool operator==(const SDKCall&, const SDKCall&) = default;
};

class SDKCallLog {
public:
    /// The most calls kept; the oldest are dropped first.
    static constexpr std::size_t maxCalls = 1000;

    static void record(std::string sdk, std::string method, std::vector<std::string> arguments = {});
    /// Every call, oldest first; with a name, only that SDK's calls.
    static std::vector<SDKCall> calls(std::string_view sdk = {});
    static void clear();

    /// A value as compact text on one line: texts quoted and escaped as JSON
    /// strings are (every control character escaped), dictionaries as {"k": v} in key
    /// order, arrays as [a, b], Booleans as true/false.
    static std::string describe(const PropertyList& value);
    static std::string describe(const PropertyList::Dictionary& value);
    /// Stands in for a credential (an SDK key): the log shows that one was
    /// given, never its text, since the host prints the log.
    static std::string secret(std::string_view value);

    SDKCallLog() = delete;
};

}  // namespace platform::services
