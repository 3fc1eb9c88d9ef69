#pragma once
// A publisher of no values that (when asked to) finishes at once.
#include "platform/combine/Publisher.hpp"

namespace platform::combine {

template <class Output>
class Empty final : public Publisher<Output> {
    class Nothing final : public Subscription {
    public:
        void request(Demand) override {}
        void cancel() override {}
    };

public:
    explicit Empty(bool completeImmediately = true) : completeImmediately_(completeImmediately) {}

    void subscribe(std::shared_ptr<Subscriber<Output>> subscriber) override {
        subscriber->receive(std::make_shared<Nothing>());
        if (completeImmediately_) subscriber->receive(Completion::finished);
    }

private:
    bool completeImmediately_;
};

}  // namespace platform::combine
