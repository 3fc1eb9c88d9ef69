/*
 * Each queue operation here ends in platform::fatalError, so code handed this queue cannot use it
 * unnoticed.
 */
#include "ZNTChronel/UnimplementedQueue.hpp"

#include "platform/core/Fatal.hpp"

namespace zntchronel {

void UnimplementedQueue::add(std::function<void()>) { platform::fatalError(); }

void UnimplementedQueue::add(std::shared_ptr<platform::Operation>) { platform::fatalError(); }

void UnimplementedQueue::cancelAll() { platform::fatalError(); }

}  // namespace zntchronel
