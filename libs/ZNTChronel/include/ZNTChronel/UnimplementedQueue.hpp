#pragma once
// A Queue for code that must not use one: every call stops the process
// (through fatalError, without a message).
#include "ZNTChronel/Queue.hpp"

namespace zntchronel {

class UnimplementedQueue final : public Queue {
public:
    [[noreturn]] void add(std::function<void()> block) override;
    [[noreturn]] void add(std::shared_ptr<platform::Operation> operation) override;
    [[noreturn]] void cancelAll() override;
};

}  // namespace zntchronel
