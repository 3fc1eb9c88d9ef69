/*
 * Replaces the SDK package handler's reaction to a package that could not be closed normally with
 * a timed retry. The replacement is a block over closeFirstPackage, installed by load() from a
 * static initialiser. Each call reports the response, then either resumes sending at once or
 * raises the handler's retry counter and schedules the same resume step on the handler's internal
 * queue.
 */
#include "Arbolt_AdjustExtension/ARBADJutil.hpp"

#include <fmt/core.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <mutex>

#include "Arbolt_MethodSwizzling/MethodSwizzling.hpp"
#include "platform/concurrency/DispatchTime.hpp"
#include "platform/services/ADJPackageHandler.hpp"
#include "platform/services/ADJUtil.hpp"

namespace arbolt {

using namespace platform::services;
using platform::DispatchTime;
using platform::DispatchTimeInterval;
using platform::objc::Object;

namespace {

// Seconds as whole nanoseconds, cut toward zero; an absurd wait saturates
// instead of overflowing.
std::int64_t wholeNanoseconds(double seconds) {
    // The negated test also catches NaN, which would pass a plain "ns <= 0" check. The int64
    // maximum rounds up to 2^63 as a double, so >= is needed to keep the cast in range: 1e10
    // seconds gives 1e19 ns and saturates.
    double ns = seconds * 1'000'000'000.0;
    if (!(ns > 0)) return 0;
    if (ns >= static_cast<double>(std::numeric_limits<std::int64_t>::max())) return std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(ns);
}

void closeFirstPackage(Object& self, ADJResponseData& response, const ADJActivityPackage* package) {
    auto* found = dynamic_cast<ADJPackageHandler*>(&self);
    if (!found) return;
    ADJPackageHandler& handler = *found;

    // Set before the activity handler is told, so that it sees the response already marked for
    // retry.
    response.willRetry = true;
    handler.activityHandler()->finishedTracking(response);

    // The closure owns a shared reference, which keeps the handler alive until a delayed retry has
    // run.
    auto resume = [h = handler.shared_from_this()] {
        h->logger().verbose("Package handler can send");
        h->sendingSemaphore().signal();
        h->sendFirstPackage();
    };

    if (!package) {
        handler.setLastPackageRetriesCount(0);
        resume();
        return;
    }

    // The count includes this failure, so the first wait is computed for 1, not 0.
    std::int64_t count = handler.lastPackageRetriesCount() + 1;
    handler.setLastPackageRetriesCount(count);
    ADJBackoffStrategy strategy = package->activityKind == ADJActivityKind::session
                                      ? handler.backoffStrategyForInstallSession()
                                      : handler.backoffStrategy();
    double wait = ADJUtil::waitingTime(count, strategy);
    handler.logger().verbose(fmt::format("Waiting for {} seconds before retrying the {} time",
                                         ADJUtil::secondsNumberFormat(wait), count));
    handler.internalQueue().asyncAfter(DispatchTime::now() + DispatchTimeInterval::nanoseconds(wholeNanoseconds(wait)),
                                       std::move(resume));
}

// Installed when the library is loaded, before the application's code runs.
[[maybe_unused]] const bool installedAtLoad = (ARBADJutil::load(), true);

}  // namespace

// The flag is local to the function, so it is ready even when load() runs during static
// initialisation; later calls return without swizzling again.
void ARBADJutil::load() {
    static std::once_flag once;
    std::call_once(once, [] {
        // The implementation this answers is the SDK's own; it is never called.
        swizzleOrAddMethodWithBlock(
            ADJPackageHandler::objcClass(),
            platform::objc::sel_registerName(ADJPackageHandler::closeFirstPackageSelector),
            platform::objc::makeBlock<ADJPackageHandler::CloseFirstPackageMessage>(closeFirstPackage));
    });
}

}  // namespace arbolt
