#pragma once
// The two operations that pass conversion values from the makers' backend to
// the platform. The caller owns the state they read and write (the strategy
// and the last fine value, both persisted by the caller under its own lock):
//
//   adnetwork::ConversionValueState state{
//       [&] { return holder.strategy(); },
//       [&] { return holder.fineValue(); },
//       [&](std::optional<std::int64_t> v) { holder.setFineValue(v); }};   // locks and persists
//   co_await adnetwork::syncConversionValue(vantor, nimbl, state, adnetwork::AdNetwork::live());
//
// sync: (unless `ignore`) registers, fetches "/v2/marketing/skan", stores the
// fine value, and under skan3/skan4 updates the platform with it (0 when
// absent). commit: under `old` passes the stored value (1 when absent)
// without a request; under skan3/skan4 fetches and passes the answer's value
// (1 when absent), skan4 locking the window. Every update is reported as the
// custom event "SKAdNetworkConversionValueUpdated" with "skan_strategy",
// "conversion_value" and, when present, "coarse_value". A failed or
// undecodable answer is thrown: nothing is stored, updated or reported.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "AdNetwork/AdNetwork.hpp"
#include "AdNetwork/AdNetworkResponse.hpp"
#include "AdNetwork/SKANStrategy.hpp"
#include "Nimbl/NimblManager.hpp"
#include "Vantor/Vantor.hpp"
#include "platform/concurrency/Task.hpp"

namespace adnetwork {

inline constexpr const char* conversionValuePath = "/v2/marketing/skan";
inline constexpr const char* conversionValueEvent = "SKAdNetworkConversionValueUpdated";

struct ConversionValueState {
    std::function<SKANStrategy()> skanStrategy;
    std::function<std::optional<std::int64_t>()> adNetworkFineValue;
    /// Stores (and persists) a new fine value, under the caller's lock.
    std::function<void(std::optional<std::int64_t>)> setAdNetworkFineValue;
};

/// The conversion-value request: one call, decoded answer or a thrown error.
using ConversionValueRequest = std::function<platform::Task<AdNetworkResponse>()>;

/// GET "/v2/marketing/skan" through the backend client (its headers,
/// signing, back-off and error mapping), no parameters.
template <vantor::VantorSettings S>
ConversionValueRequest conversionValueRequest(vantor::Vantor<S> vantor) {
    return [vantor = std::move(vantor)] {
        return vantor.template request<AdNetworkResponse>(conversionValuePath, vantor::HTTPRequest::Method::get);
    };
}

platform::Task<void> syncConversionValue(ConversionValueRequest request, std::shared_ptr<nimbl::NimblManager> nimbl,
                                         ConversionValueState state, AdNetwork adNetwork);
platform::Task<void> commitConversionValue(ConversionValueRequest request,
                                           std::shared_ptr<nimbl::NimblManager> nimbl, ConversionValueState state,
                                           AdNetwork adNetwork);

template <vantor::VantorSettings S>
platform::Task<void> syncConversionValue(const vantor::Vantor<S>& vantor, std::shared_ptr<nimbl::NimblManager> nimbl,
                                         ConversionValueState state, AdNetwork adNetwork) {
    return syncConversionValue(conversionValueRequest(vantor), std::move(nimbl), std::move(state),
                               std::move(adNetwork));
}
template <vantor::VantorSettings S>
platform::Task<void> commitConversionValue(const vantor::Vantor<S>& vantor,
                                           std::shared_ptr<nimbl::NimblManager> nimbl, ConversionValueState state,
                                           AdNetwork adNetwork) {
    return commitConversionValue(conversionValueRequest(vantor), std::move(nimbl), std::move(state),
                                 std::move(adNetwork));
}

}  // namespace adnetwork
