/*
 * Stops the program through fatalError when code runs outside the isolation it needs, naming the
 * offending operation and, for an ordinary actor, its executor's label.
 */
#include "platform/concurrency/Actor.hpp"

#include <string>

#include "platform/concurrency/MainActor.hpp"
#include "platform/core/Fatal.hpp"

namespace platform {

void Actor::assertIsolated(std::string_view what) const {
    if (!isIsolated()) {
        fatalError(std::string(what) + " must run isolated to actor " + std::string(executor_->label()));
    }
}

void MainActor::assertIsolated(std::string_view what) {
    if (!isIsolated()) fatalError(std::string(what) + " must be used from the main thread only");
}

}  // namespace platform
