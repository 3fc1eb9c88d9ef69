/*
 * Logs the app's ad-network calls in the shared system state, where calls() reads them back and
 * clearCalls() empties them. Each entry point builds one entry and passes it to record, which
 * appends it, so the log keeps call order. The two conversion updates check the system version
 * first and reach fatalError before anything is logged.
 */
#include "platform/system/AdNetworkAttribution.hpp"

#include "SystemState.hpp"
#include "platform/core/Fatal.hpp"

namespace platform::system {
namespace {

void record(AdNetworkCall call) {
    detail::withSystemState([&](detail::SystemState& s) { s.adNetworkCalls.push_back(std::move(call)); });
}

}  // namespace

void AdNetworkAttribution::registerAppForAdNetworkAttribution() {
    record(AdNetworkCall{AdNetworkCall::Kind::registerAppForAdNetworkAttribution});
}

void AdNetworkAttribution::updateConversionValue(std::int64_t fineValue) {
    if (!detail::systemVersionAtLeast(14)) {
        fatalError("SKAdNetwork.updateConversionValue(_:) is unavailable before iOS 14.0");
    }
    record(AdNetworkCall{AdNetworkCall::Kind::updateConversionValue, fineValue});
}

void AdNetworkAttribution::updatePostbackConversionValue(std::int64_t fineValue, CoarseConversionValue coarseValue,
                                                         bool lockWindow) {
    // The minor version counts: 16.0 is refused and 16.1 passes.
    if (!detail::systemVersionAtLeast(16, 1)) {
        fatalError("SKAdNetwork.updatePostbackConversionValue(_:coarseValue:lockWindow:completionHandler:) is "
                   "unavailable before iOS 16.1");
    }
    record(AdNetworkCall{AdNetworkCall::Kind::updatePostbackConversionValue, fineValue, coarseValue, lockWindow});
}

std::vector<AdNetworkCall> AdNetworkAttribution::calls() {
    // The lambda returns by value, so the caller gets a copy that later calls do not change.
    return detail::withSystemState([](detail::SystemState& s) { return s.adNetworkCalls; });
}

void AdNetworkAttribution::clearCalls() {
    detail::withSystemState([](detail::SystemState& s) { s.adNetworkCalls.clear(); });
}

}  // namespace platform::system
