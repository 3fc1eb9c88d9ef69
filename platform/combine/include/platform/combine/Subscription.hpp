#pragma once
// The link a publisher gives its subscriber: request more values, or cancel.
#include <memory>

#include "platform/combine/Demand.hpp"

namespace platform::combine {

class Cancellable {
public:
    virtual ~Cancellable() = default;
    virtual void cancel() = 0;
};

class Subscription : public Cancellable {
public:
    virtual void request(Demand demand) = 0;
};

}  // namespace platform::combine
