/*
 * Decides when the login code may be sent again. The time of the last successful request and a
 * retry level are kept in the user defaults, so the wait continues in a new model or after a
 * restart. Each success raises the level and with it the wait, and a one-second timer has the
 * screen refresh its button until the wait is over.
 */
#include "QuorvoLogin/ResendCodeViewModel.hpp"

#include <cmath>

#include "QuorvoLocalization/Localization.hpp"
#include "QuorvoUI/AlertManager.hpp"
#include "platform/foundation/Date.hpp"
#include "platform/foundation/UserDefaults.hpp"

namespace quorvo::login {
namespace {

std::int64_t nowSeconds() {
    return static_cast<std::int64_t>(std::floor(platform::Date::now().timeIntervalSince1970()));
}

}  // namespace

// A stored value outside 0 to lastLevel counts as level 0.
int ResendCodeViewModel::retryLevel() {
    const auto stored = platform::UserDefaults::standard()->integer(durationKey);
    return stored >= 0 && stored <= lastLevel ? static_cast<int>(stored) : 0;
}

std::int64_t ResendCodeViewModel::waitingSeconds(int level) {
    switch (level) {
        case 1: return 90;
        case 2: return 180;
        case 3: return 360;
        default: return 0;
    }
}

// Seconds left to wait, zero or negative once the wait is over. At level 1, 30 seconds after the
// request, this is 90 - 30 = 60.
std::int64_t ResendCodeViewModel::remainingSeconds() const {
    const auto stored = platform::UserDefaults::standard()->integer(timestampKey);
    return waitingSeconds(retryLevel()) - (nowSeconds() - stored);
}

// Not a plain getter: it stops the timer whenever there is nothing left to count down. The level
// is tested first, so at the last level the button is disabled whatever the time.
ResendCodeViewModel::ButtonState ResendCodeViewModel::smsButtonState() {
    if (retryLevel() == lastLevel) {
        stopTimer();
        return {ui::localized("label.send_SMS"), false};
    }
    const auto remaining = remainingSeconds();
    if (remaining > 0) return {ui::localized("label.send_SMS_again", {std::to_string(remaining)}), false};
    stopTimer();
    return {ui::localized("label.send_SMS"), true};
}

void ResendCodeViewModel::handleResendResult(const managers::PhoneAuthManager::ErrorPointer& error) {
    if (error) {
        // A failed request leaves the stored time and level alone, so it doesn't lengthen the
        // wait.
        ui::AlertManager::shared().showBanner(error->localizedDescription());
        if (onEnableSMSButton) onEnableSMSButton();
        return;
    }
    auto defaults = platform::UserDefaults::standard();
    defaults->set(platform::PropertyList(nowSeconds()), timestampKey);
    // For example, a success at level 1 stores level 2, and the next wait is 180 seconds instead
    // of 90.
    const int next = retryLevel() == lastLevel ? 0 : retryLevel() + 1;
    defaults->set(platform::PropertyList(static_cast<std::int64_t>(next)), durationKey);
    if (!smsTimer) startTimer();
}

void ResendCodeViewModel::startTimer() {
    // The timer holds its model, as the device's block timer does. Once the
    // wait is over (or at the last level) it ends itself, also when no
    // overlay shows the model any more: otherwise it would tick for the rest
    // of the process.
    auto self = shared_from_this();
    smsTimer = platform::Timer::scheduledTimer(1.0, true, [self](platform::Timer&) {
        if (self->onUpdateSMSLabel) self->onUpdateSMSLabel();
        // The callback above may have stopped the timer already through smsButtonState(), hence
        // the test of smsTimer.
        if (self->smsTimer && (retryLevel() == lastLevel || self->remainingSeconds() <= 0)) self->stopTimer();
    });
}

// The run loop holds a scheduled timer too, so it has to be invalidated; dropping the pointer
// alone would leave it ticking. Without a timer this does nothing.
void ResendCodeViewModel::stopTimer() {
    if (smsTimer) smsTimer->invalidate();
    smsTimer.reset();
}

}  // namespace quorvo::login
