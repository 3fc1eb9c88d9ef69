#pragma once
// What a publisher delivers to: first the subscription, then values (each
// answered with the additional demand), then at most one completion. Every
// publisher here never fails, so completion means "finished".
#include <memory>

#include "platform/combine/Subscription.hpp"

namespace platform::combine {

enum class Completion { finished };

template <class Input>
class Subscriber {
public:
    virtual ~Subscriber() = default;
    virtual void receive(std::shared_ptr<Subscription> subscription) = 0;
    virtual Demand receive(const Input& input) = 0;
    virtual void receive(Completion completion) = 0;
};

}  // namespace platform::combine
