#pragma once
// The one way the system stops the process. Live it prints the message and
// aborts; tests install a handler that throws FatalError so that the exact
// text can be asserted without a death test.
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace platform {

/// Thrown by the test handler in place of stopping the process.
class FatalError : public std::runtime_error {
public:
    explicit FatalError(std::string message)
        : std::runtime_error(message), message_(std::move(message)) {}
    const std::string& message() const noexcept { return message_; }

private:
    std::string message_;
};

/// A handler must not return: it aborts or throws.
using FatalHandler = std::function<void(const std::string& message)>;

/// Stops the process (or throws FatalError under the test handler).
[[noreturn]] void fatalError(std::string_view message = {});

/// Replaces the handler; returns the previous one. An empty handler restores
/// the live behaviour (print and abort).
FatalHandler setFatalHandler(FatalHandler handler);

/// The handler tests use: throws FatalError carrying the message.
void installThrowingFatalHandler();

/// Scoped replacement of the fatal handler.
class ScopedFatalHandler {
public:
    explicit ScopedFatalHandler(FatalHandler handler);
    ~ScopedFatalHandler();
    ScopedFatalHandler(const ScopedFatalHandler&) = delete;
    ScopedFatalHandler& operator=(const ScopedFatalHandler&) = delete;

private:
    FatalHandler previous_;
};

}  // namespace platform
