/*
 * Holds the parts of the setup flow that do not depend on the settings type, and instantiates the
 * templated parts for vantor::AppSettings. The helpers build start events, turn a strategy into a
 * timeout and compare a version with a build number.
 */
#include "Tamblo/TambloLive.hpp"

namespace tamblo::flow {

const tinglet::DebugEvent& setupTrackingEvent() {
    static const tinglet::DebugEvent event = startEvent(TingletEvents::TambloStart::tambloSetup);
    return event;
}

tinglet::DebugEvent startEvent(TingletEvents::TambloStart event) {
    return tinglet::DebugEvent(tinglet::DebugEvent::Severity::info, TingletEvents::categories(event));
}

// Nothing means the strategy sets no time limit, which differs from a zero timeout.
std::optional<platform::Clock::duration> timeoutOf(const SetupStrategy& strategy) {
    const auto* skip = std::get_if<SetupStrategy::SkipAfter>(&strategy.value);
    if (!skip) return std::nullopt;
    using Seconds = std::chrono::duration<std::int64_t>;
    const auto longest = std::chrono::duration_cast<Seconds>(platform::Clock::duration::max()).count();
    // A negative count, or one too large for the clock's duration, becomes zero; converting it
    // would overflow the duration.
    if (skip->seconds < 0 || skip->seconds > longest) return platform::Clock::duration::zero();
    return std::chrono::duration_cast<platform::Clock::duration>(Seconds(skip->seconds));
}

bool installedBeforeNimbl(const std::string& originalApplicationVersion, std::int64_t firstZNTBuildNumber) {
    // Text that is not a whole number counts as 0: "1.2" against build 100 gives true.
    return wholeDecimalNumber(originalApplicationVersion).value_or(0) < firstZNTBuildNumber;
}

}  // namespace tamblo::flow

namespace tamblo {

// These explicit instantiations emit the template code for this one settings type here; another
// type needs its own set.
template persistence::Storage<TambloState<vantor::AppSettings>> StateStorage::tamblo<vantor::AppSettings>(
    const std::string& persistenceKey);
template platform::Task<void> DependenciesContainer<vantor::AppSettings>::start(Parameters parameters);
namespace flow {
template platform::Task<void> runStart<vantor::AppSettings>(
    std::shared_ptr<DependenciesContainer<vantor::AppSettings>> container,
    DependenciesParameters<vantor::AppSettings> parameters, Tamblo<vantor::AppSettings>::Completion completion);
template Tamblo<vantor::AppSettings> liveClient<vantor::AppSettings>(
    std::shared_ptr<DependenciesContainer<vantor::AppSettings>> container);
}  // namespace flow
template Tamblo<vantor::AppSettings> Tamblo<vantor::AppSettings>::live();

}  // namespace tamblo
