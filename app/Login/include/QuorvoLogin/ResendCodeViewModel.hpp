#pragma once
// The rule of how often a new code may be sent, and the one-second timer
// that counts the wait down on the resend button. The retry level (0 to 4)
// and the moment of the last successful resend (whole seconds since 1970)
// live in the standard user defaults, so the rule survives restarts:
//
//   level  wait after the resend that reached it  next level  button after the wait
//   0      none                                   1           enabled
//   1      90 s                                   2           enabled
//   2      180 s                                  3           enabled
//   3      360 s                                  4           enabled
//   4      none                                   0           disabled for good
//
// A failed resend changes neither. A clock set back before the stored moment
// lengthens the wait. Main thread only; the timer runs on the main run loop
// and holds its model until the wait is over, when it ends itself.
//
//   auto model = std::make_shared<ResendCodeViewModel>(number);
//   model->onUpdateSMSLabel = [weak] { ... model->smsButtonState() ... };
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "QuorvoManagers/PhoneAuthManager.hpp"
#include "platform/concurrency/Timer.hpp"

namespace quorvo::login {

class ResendCodeViewModel : public std::enable_shared_from_this<ResendCodeViewModel> {
public:
    static constexpr std::string_view durationKey = "RetryCode.SMS.duration";
    static constexpr std::string_view timestampKey = "RetryCode.SMS.timestamp";
    static constexpr int lastLevel = 4;

    struct ButtonState {
        std::string title;
        bool isEnabled = false;
        friend bool operator==(const ButtonState&, const ButtonState&) = default;
    };

    explicit ResendCodeViewModel(std::string userNumber) : userNumber(std::move(userNumber)) {}

    /// Called after a failed resend (the resend screen leaves it empty).
    std::function<void()> onEnableSMSButton;
    /// Refreshes the button; set by the screen.
    std::function<void()> onUpdateSMSLabel;
    /// The number the code goes to (the formatted number).
    std::string userNumber;
    /// The running one-second timer, if any.
    std::shared_ptr<platform::Timer> smsTimer;

    /// The stored level; 0 when absent or outside 0 to 4.
    static int retryLevel();
    /// The wait after reaching a level: 0, 90, 180, 360, 0.
    static std::int64_t waitingSeconds(int level);
    /// The level's wait minus the time since the stored moment; may be
    /// negative.
    std::int64_t remainingSeconds() const;
    /// The button's title and enabled flag; stops the timer once the wait is
    /// over or at the last level.
    ButtonState smsButtonState();
    /// The answer to a resend: with an error, its text in the top banner and
    /// `onEnableSMSButton`; without, the moment and the next level stored and
    /// the timer started when none runs.
    void handleResendResult(const managers::PhoneAuthManager::ErrorPointer& error);
    /// Starts the repeating one-second timer that calls `onUpdateSMSLabel`;
    /// it ends itself once the wait is over or at the last level.
    void startTimer();

private:
    void stopTimer();
};

}  // namespace quorvo::login
