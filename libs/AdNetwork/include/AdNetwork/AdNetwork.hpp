#pragma once
// The platform's ad-network attribution as a value of three operations, so
// tests can record them. The live value calls the platform where the running
// system has the call: registration everywhere; the fine value from iOS
// 14.0; the postback with a coarse value from iOS 16.1 (without one, or
// before 16.1, the fine value alone from 14.0). Nothing reports an outcome,
// and values are passed on unchanged.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/foundation/RawRepresentable.hpp"

namespace adnetwork {

struct AdNetwork {
    /// Coded as "low", "medium", "high".
    enum class CoarseConversionValue { low, medium, high };

    std::function<void()> _register;
    std::function<void(std::int64_t fineValue)> _updateConversionValue;
    std::function<void(std::int64_t fineValue, std::optional<CoarseConversionValue> coarseValue, bool lockWindow)>
        _updatePostbackConversionValue;

    static AdNetwork live();
};

}  // namespace adnetwork

template <>
struct platform::RawRepresentable<adnetwork::AdNetwork::CoarseConversionValue> {
    using C = adnetwork::AdNetwork::CoarseConversionValue;
    static constexpr std::array<std::pair<C, std::string_view>, 3> cases{{
        {C::low, "low"},
        {C::medium, "medium"},
        {C::high, "high"},
    }};
};
