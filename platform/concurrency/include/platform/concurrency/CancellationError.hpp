#pragma once
// Thrown by Task::checkCancellation(), Task::sleep() and other cancellable
// waits when the current task has been cancelled.
#include <exception>

namespace platform {

class CancellationError : public std::exception {
public:
    const char* what() const noexcept override { return "CancellationError()"; }
};

}  // namespace platform
