#pragma once
// The sign-in screen's model: what the sign-in button runs and what a
// failed sign-in runs. Both are set by others: the coordinator sets
// `onContinue`, the sign-in screen `onGoogleLoginError`.
#include <exception>
#include <functional>

namespace quorvo::calendar {

struct GoogleInfoViewModel {
    std::function<void()> onContinue;
    std::function<void(std::exception_ptr)> onGoogleLoginError;
};

}  // namespace quorvo::calendar
