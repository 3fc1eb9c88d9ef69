#pragma once
// The attribution SDK's shared entry point (a recording fake). Its state
// belongs to the current world: a reset forgets the parameters and calls.
#include <map>
#include <string>
#include <vector>

namespace platform::services {

class Adjust {
public:
    struct Call {
        std::string method;
        std::vector<std::string> arguments;
        friend bool operator==(const Call&, const Call&) = default;
    };

    /// Attaches a key and value to every session the SDK reports, replacing
    /// an earlier value of the key.
    static void addSessionCallbackParameter(const std::string& key, const std::string& value);

    /// The session callback parameters in effect.
    static std::map<std::string, std::string> sessionCallbackParameters();
    /// Every call made to the SDK, in order.
    static std::vector<Call> calls();
};

}  // namespace platform::services
