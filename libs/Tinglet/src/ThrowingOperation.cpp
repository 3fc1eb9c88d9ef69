/*
 * Runs operations so that thrown errors become events and failing work is attempted less often.
 * ThrowingOperation::main logs the error, wraps it as an event and queues it for sending, while
 * OperationWithBackoff::main asks its backoff first and may skip the run.
 */
#include "Tinglet/ThrowingOperation.hpp"

#include "Tinglet/ErrorInfo.hpp"
#include "Tinglet/SendDirectEvents.hpp"
#include "TingletLog.hpp"

namespace tinglet {

DebugEvent::Info evaluate(const InfoProviders& providers) {
    DebugEvent::Info info;
    for (const auto& [key, provider] : providers) info[key] = provider();
    return info;
}

void ThrowingOperation::main() {
    try {
        execute();
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        detail::log(detail::LogLevel::error, "Operation failed: " + errorLocalizedDescription(error));
        DebugEventWithMetadata event = errorWrapper(error, environment);
        environment.queue->add(SendDirectEvents::make({std::move(event)}, environment, 0));
    }
}

void OperationWithBackoff::main() {
    if (!backoff.shouldAttempt()) {
        backoff.registerSkip();
        return;
    }
    backoff.registerAttempt();
    operation_->main();
    // The outcome is read from failable_ after main has returned, so failable_ has to reflect what
    // operation_ did.
    if (failable_->isFailed()) {
        backoff.registerFailure();
    } else {
        backoff.registerSuccess();
    }
}

}  // namespace tinglet
