#pragma once
// How conversion values reach the platform, chosen by the backend settings
// entry "skan_strategy":
//   ignore  nothing at all;
//   old     sync only stores the fetched fine value; commit passes the stored
//           value to updateConversionValue without a request;
//   skan3   the fetched fine value goes to updateConversionValue;
//   skan4   the fetched fine and coarse values go to the postback update
//           where the system has it.
// A missing, null or unknown entry means `old`.
#include <array>
#include <string_view>
#include <utility>

#include "Vantor/SetupResponseSettings.hpp"
#include "platform/foundation/RawRepresentable.hpp"

namespace adnetwork {

enum class SKANStrategy { ignore, old, skan3, skan4 };

/// The strategy of the backend settings.
template <class AppSettings>
SKANStrategy skanStrategy(const vantor::SetupResponseSettings<AppSettings>& settings) {
    try {
        if (auto strategy = settings.template value<SKANStrategy>("skan_strategy")) return *strategy;
    } catch (const std::exception&) {
        // null or a text that is no strategy
    }
    return SKANStrategy::old;
}

}  // namespace adnetwork

template <>
struct platform::RawRepresentable<adnetwork::SKANStrategy> {
    using S = adnetwork::SKANStrategy;
    static constexpr std::array<std::pair<S, std::string_view>, 4> cases{{
        {S::ignore, "ignore"},
        {S::old, "old"},
        {S::skan3, "skan3"},
        {S::skan4, "skan4"},
    }};
};
