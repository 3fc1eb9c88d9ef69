/*
 * Reports the two ways to misuse a continuation: a second resume is fatal, while a leak is only
 * logged.
 */
#include "platform/concurrency/CheckedContinuation.hpp"

#include "platform/core/Console.hpp"
#include "platform/core/Fatal.hpp"

namespace platform::detail {

void fatalContinuationResumedTwice(const std::string& function) {
    fatalError("Continuation misuse: " + function + " tried to resume its continuation more than once");
}

void reportContinuationLeak(const std::string& function) noexcept {
    // Building the message or logging may throw, which would terminate the process from a noexcept
    // function.
    try {
        console::log(console::Level::fault,
                     "Continuation misuse: " + function + " leaked its continuation without resuming it");
    } catch (...) {
    }
}

}  // namespace platform::detail
