#pragma once
// The analytics facade. Its operations are valid once the facade has been
// started; none of them fails towards the caller.
#include <cstdint>
#include <map>
#include <string>

namespace nimbl {

class NimblManager {
public:
    virtual ~NimblManager() = default;

    /// Whether the application was installed before the analytics library
    /// was introduced (from the facade's start dependencies).
    virtual bool installedBeforeNimbl() const = 0;
    /// Records the user property "experiment": experiment name -> segment.
    virtual void updateExperimentUserProperty(const std::map<std::string, std::int64_t>& experiments) = 0;
    /// Records the user property "is_baseline".
    virtual void updateBaselineUserProperty(bool isBaseline) = 0;
};

}  // namespace nimbl
