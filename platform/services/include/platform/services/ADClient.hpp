#pragma once
// The search-ads attribution client (iAd's ADClient), a recording fake.
// Each request answers on the pool with the next scripted answer: the
// attribution details, or an error of "ADClientErrorDomain" with a code
// (1 = ad tracking limited). The last scripted answer repeats; without any,
// the details of an install that no search ad brought. Requests also go to
// the SDK call log ("ADClient"). Its state belongs to the current world.
//
//   ADClient::scriptAnswers({ADClient::Answer::failure(ADClient::errorUnknown)});
//   ADClient::shared().requestAttributionDetails([](auto details, auto error) { ... });
#include <functional>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/foundation/Error.hpp"
#include "platform/foundation/PropertyList.hpp"

namespace platform::services {

class ADClient {
public:
    static constexpr std::string_view errorDomain = "ADClientErrorDomain";
    static constexpr long errorUnknown = 0;
    static constexpr long errorLimitAdTracking = 1;
    static constexpr long errorMissingData = 2;
    static constexpr long errorCorruptResponse = 3;

    using Handler = std::function<void(std::optional<PropertyList::Dictionary> details, std::optional<Error> error)>;

    struct Answer {
        std::variant<PropertyList::Dictionary, long> value;
        static Answer details(PropertyList::Dictionary details) { return {std::move(details)}; }
        static Answer failure(long code) { return {code}; }
    };

    static ADClient& shared();

    void requestAttributionDetails(Handler handler);

    /// The answers of the next requests, in order; the last one repeats.
    static void scriptAnswers(std::vector<Answer> answers);
    /// How many requests were made.
    static int requests();
    /// What an install without a search ad gets.
    static PropertyList::Dictionary organicDetails();

private:
    ADClient() = default;
};

}  // namespace platform::services
