#pragma once
// Facts about the user that sampling and the developer menu read, anew at
// every use: whether the user is staff, the experiments they are in (each
// "<name>/<segment>") and whether the host counts them as premium (false
// unless the host says otherwise).
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace tinglet {

struct UserInfo {
    std::function<bool()> isWrenlet;
    std::function<std::vector<std::string>()> experiments;
    std::function<bool()> isPremium = [] { return false; };

    /// From the staff provider and a provider of experiment name -> segment.
    static UserInfo make(std::function<bool()> isWrenlet,
                         std::function<std::map<std::string, std::int64_t>()> experiments);
};

}  // namespace tinglet
