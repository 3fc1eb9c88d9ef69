/*
 * Carries a conversion value from a backend request to the ad-network client and reports it as a
 * nimbl event. The sync operation registers, then requests, stores and passes on a value; the
 * commit operation sends the final one, locked under skan4. The strategy in the caller's state
 * picks the path. The request is awaited before anything is stored, sent or reported, so a request
 * that throws leaves all three undone.
 */
#include "AdNetwork/ConversionValue.hpp"

namespace adnetwork {
namespace {

void reportUpdate(nimbl::NimblManager& nimbl, SKANStrategy strategy, std::int64_t fineValue,
                  const std::optional<AdNetwork::CoarseConversionValue>& coarseValue) {
    // The fine value here is the one sent, after any default, so an empty answer still reports a
    // number.
    nimbl::NimblDictionary parameters{
        {"skan_strategy", brasko::JSONValue(platform::rawValue(strategy))},
        {"conversion_value", brasko::JSONValue(fineValue)},
    };
    if (coarseValue) parameters.emplace("coarse_value", brasko::JSONValue(platform::rawValue(*coarseValue)));
    nimbl.trackCustomEvent(conversionValueEvent, parameters);
}

}  // namespace

platform::Task<void> syncConversionValue(ConversionValueRequest request, std::shared_ptr<nimbl::NimblManager> nimbl,
                                         ConversionValueState state, AdNetwork adNetwork) {
    const SKANStrategy strategy = state.skanStrategy();
    if (strategy == SKANStrategy::ignore) co_return;
    adNetwork._register();
    const AdNetworkResponse response = co_await request();
    // Stored as received, without the default below: an empty answer clears the stored value while
    // 0 is sent.
    state.setAdNetworkFineValue(response.fineValue);
    const std::int64_t value = response.fineValue.value_or(0);
    switch (strategy) {
        case SKANStrategy::skan3:
            adNetwork._updateConversionValue(value);
            reportUpdate(*nimbl, strategy, value, response.coarseValue);
            break;
        case SKANStrategy::skan4:
            adNetwork._updatePostbackConversionValue(value, response.coarseValue, false);
            reportUpdate(*nimbl, strategy, value, response.coarseValue);
            break;
        case SKANStrategy::ignore:
        // Under old, sync ends with the value stored; commit reads it back and sends it.
        case SKANStrategy::old: break;
    }
}

platform::Task<void> commitConversionValue(ConversionValueRequest request,
                                           std::shared_ptr<nimbl::NimblManager> nimbl, ConversionValueState state,
                                           AdNetwork adNetwork) {
    const SKANStrategy strategy = state.skanStrategy();
    if (strategy == SKANStrategy::ignore) co_return;
    if (strategy == SKANStrategy::old) {
        // No request is made here; 1 stands in when no sync has stored a value.
        const std::int64_t value = state.adNetworkFineValue().value_or(1);
        adNetwork._updateConversionValue(value);
        reportUpdate(*nimbl, strategy, value, std::nullopt);
        co_return;
    }
    const AdNetworkResponse response = co_await request();
    const std::int64_t value = response.fineValue.value_or(1);
    if (strategy == SKANStrategy::skan3) {
        adNetwork._updateConversionValue(value);
    } else {
        // Only skan4 gets here, since ignore and old have returned above.
        adNetwork._updatePostbackConversionValue(value, response.coarseValue, true);
    }
    reportUpdate(*nimbl, strategy, value, response.coarseValue);
}

}  // namespace adnetwork
