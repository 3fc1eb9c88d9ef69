#pragma once
// The UI layer's hold on the platform's main executor and clock: the
// main-thread check, posting work to a later main turn, timed work on the
// platform clock, and the current time. Everything the UI schedules goes
// through here.
#include <cstdint>
#include <functional>
#include <memory>

namespace platform::ui::detail {

/// Goes to the fatal hook when called off the main executor, with the
/// platform's checker wording and the API name.
void checkMainThread(const char* api);
bool isMainThread();

/// Runs `work` on a later turn of the main executor.
void postToMain(std::function<void()> work);

/// A cancellable timed call on the main executor.
class ScheduledCall {
public:
    virtual ~ScheduledCall() = default;
    virtual void cancel() = 0;
};

/// Runs `work` on the main executor once `seconds` of platform time passed.
std::shared_ptr<ScheduledCall> postToMainAfter(double seconds, std::function<void()> work);

/// Platform time in seconds (any fixed origin).
double now();

}  // namespace platform::ui::detail

#include <optional>
#include <vector>

namespace platform::ui::detail {

/// Schedules `work` like postToMainAfter and counts it as running UI
/// activity (an animation or a transition) until it runs or is cancelled,
/// so that the driver can wait for the screen to come to rest.
std::shared_ptr<ScheduledCall> scheduleUIActivity(double seconds, std::function<void()> work);
/// The absolute time (now() scale) of the earliest pending UI activity.
std::optional<double> nextUIActivityDeadline();
std::size_t pendingUIActivityCount();
/// How many UI activities were ever scheduled: a mark to look back to.
std::uint64_t uiActivityMark();
/// The deadlines (now() scale) of the UI activities scheduled after `mark`
/// that are still pending.
std::vector<double> pendingUIActivityDeadlinesSince(std::uint64_t mark);

}  // namespace platform::ui::detail
