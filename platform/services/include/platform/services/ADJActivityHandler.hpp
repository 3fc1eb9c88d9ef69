#pragma once
// The attribution SDK's activity handler as the package handler sees it:
// it is told when a delivery attempt has finished. The fake records them.
#include <mutex>
#include <vector>

#include "platform/services/ADJResponseData.hpp"

namespace platform::services {

class ADJActivityHandler {
public:
    virtual ~ADJActivityHandler() = default;

    virtual void finishedTracking(const ADJResponseData& response);

    /// The responses reported so far, in order.
    std::vector<ADJResponseData> finishedResponses() const;

private:
    mutable std::mutex mutex_;
    std::vector<ADJResponseData> finished_;
};

}  // namespace platform::services
