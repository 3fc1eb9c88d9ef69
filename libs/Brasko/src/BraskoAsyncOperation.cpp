/*
 * Starts an operation and announces its state changes: start() finishes at once when already
 * cancelled and otherwise runs main(), and setState() wraps each store in notices keyed by the
 * states' raw texts.
 */
#include "Brasko/BraskoAsyncOperation.hpp"

#include "platform/core/Fatal.hpp"

namespace brasko {

using Cases = platform::RawRepresentable<BraskoAsyncOperation::State>;

std::string_view BraskoAsyncOperation::rawValue(State state) noexcept {
    for (const auto& [candidate, raw] : Cases::cases) {
        if (candidate == state) return raw;
    }
    return {};
}

std::optional<BraskoAsyncOperation::State> BraskoAsyncOperation::stateFromRawValue(std::string_view text) noexcept {
    for (const auto& [candidate, raw] : Cases::cases) {
        if (raw == text) return candidate;
    }
    return std::nullopt;
}

void BraskoAsyncOperation::setState(State state) {
    const State old = state_.load();
    // Both keys are announced, for the state left and the one entered, with the store between the
    // will and did notices.
    willChangeValue(rawValue(old));
    willChangeValue(rawValue(state));
    state_.store(state);
    didChangeValue(rawValue(old));
    didChangeValue(rawValue(state));
}

void BraskoAsyncOperation::start() {
    if (isCancelled()) {
        setState(State::finished);
        return;
    }
    setState(State::executing);
    main();
}

void BraskoAsyncOperation::execute() { platform::fatalError("Implement this method"); }

}  // namespace brasko
