#pragma once
// A source of values of one type that never fails.
#include <memory>

#include "platform/combine/Subscriber.hpp"

namespace platform::combine {

template <class Output>
class Publisher {
public:
    using output_type = Output;
    virtual ~Publisher() = default;
    /// Attaches the subscriber, which then receives its subscription.
    virtual void subscribe(std::shared_ptr<Subscriber<Output>> subscriber) = 0;
};

}  // namespace platform::combine
