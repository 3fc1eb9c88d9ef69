#pragma once
// Where a component gets its notification centre from, so that tests can
// hand it another one.
#include <memory>

#include "platform/foundation/NotificationCenter.hpp"

namespace brasko {

class NotificationCenterProvider {
public:
    virtual ~NotificationCenterProvider() = default;
    virtual std::shared_ptr<platform::NotificationCenter> notificationCenter() const = 0;
};

/// The library's own provider: the platform's default centre.
class DefaultNotificationCenterProvider : public NotificationCenterProvider {
public:
    std::shared_ptr<platform::NotificationCenter> notificationCenter() const override {
        return platform::NotificationCenter::defaultCenter();
    }
};

}  // namespace brasko
