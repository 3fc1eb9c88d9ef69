/*
 * Ends the process on an unrecoverable error unless the installed handler leaves by throwing. One
 * handler serves the whole process, and ScopedFatalHandler swaps it for the length of a scope.
 */
#include "platform/core/Fatal.hpp"

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "platform/core/Console.hpp"

namespace platform {
namespace {

std::mutex& handlerMutex() {
    static std::mutex m;
    return m;
}

FatalHandler& currentHandler() {
    static FatalHandler handler;
    return handler;
}

}  // namespace

void fatalError(std::string_view message) {
    FatalHandler handler;
    {
        std::lock_guard lock(handlerMutex());
        // Copied out so that the handler runs unlocked and may itself call setFatalHandler().
        handler = currentHandler();
    }
    std::string text(message);
    if (handler) {
        handler(text);
    }
    // Live behaviour, and the fallback for a handler that returned.
    std::fprintf(stderr, "Fatal error: %s\n", text.c_str());
    std::fflush(stderr);
    std::abort();
}

FatalHandler setFatalHandler(FatalHandler handler) {
    std::lock_guard lock(handlerMutex());
    auto previous = std::move(currentHandler());
    currentHandler() = std::move(handler);
    return previous;
}

void installThrowingFatalHandler() {
    // The exception leaves fatalError() before abort() is reached.
    setFatalHandler([](const std::string& message) { throw FatalError(message); });
}

ScopedFatalHandler::ScopedFatalHandler(FatalHandler handler)
    : previous_(setFatalHandler(std::move(handler))) {}

// Scopes must nest, since each one puts back the handler it found.
ScopedFatalHandler::~ScopedFatalHandler() { setFatalHandler(std::move(previous_)); }

}  // namespace platform
