/*
 * Holds the batch interval and the ordered sampling rules, and answers whether an event may be
 * sent. Two decoders read the same keys: SetupResponse::decode fails on a bad rule, while
 * DecodedSetupResponse::decode keeps the good rules and collects the errors of the others. The
 * tolerant one wraps each element in DecodableResult, which catches the error before it can stop
 * the list.
 */
#include "Tinglet/SetupResponse.hpp"

#include <fmt/format.h>

#include <functional>

#include "Tinglet/ErrorInfo.hpp"

namespace tinglet {
namespace {

/// Reading one element never fails: it keeps the value or the error.
template <class T>
struct DecodableResult {
    // decode fills exactly one of these two members.
    std::optional<T> value;
    std::exception_ptr error;

    static DecodableResult decode(platform::Decoder& decoder) {
        DecodableResult result;
        try {
            result.value = platform::Coding<T>::decode(decoder);
        } catch (...) {
            result.error = std::current_exception();
        }
        return result;
    }
};

}  // namespace
}  // namespace tinglet

// Lets the decoding of a vector of DecodableResult find the decode function of its elements. A
// specialization of a platform template cannot be declared inside tinglet, and it has to come
// before the use that would instantiate it.
template <class T>
struct platform::Coding<tinglet::DecodableResult<T>> {
    static tinglet::DecodableResult<T> decode(platform::Decoder& decoder) {
        return tinglet::DecodableResult<T>::decode(decoder);
    }
};

namespace tinglet {

std::size_t SetupResponse::hashValue() const {
    // +0.0 and -0.0 compare equal, so they must hash alike.
    double interval = sendNextBatchInterval == 0 ? 0.0 : sendNextBatchInterval;
    std::size_t seed = std::hash<double>{}(interval);
    for (const auto& rule : rules) seed ^= rule.hashValue() + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    return seed;
}

// The first rule with a verdict decides. With a severity rule that maps critical to true, followed
// by a standard rule with false, critical events are sent and others are not. Rules behind a
// standard rule are never reached, since that kind has a verdict for each event.
bool SetupResponse::shouldSend(const DebugEventWithMetadata& event, bool isPremium, bool isWrenlet,
                               const std::vector<std::string>& experiments) const {
    for (const auto& rule : rules) {
        if (auto verdict = rule.decision(event, isPremium, isWrenlet, experiments)) return *verdict;
    }
    return false;
}

void SetupResponse::encode(platform::Encoder& encoder) const {
    auto c = encoder.container();
    c.encode("send_next_batch_interval", sendNextBatchInterval);
    c.encode("rules", rules);
}

SetupResponse SetupResponse::decode(platform::Decoder& decoder) {
    auto c = decoder.container();
    SetupResponse response;
    response.sendNextBatchInterval = c.decode<double>("send_next_batch_interval");
    response.rules = c.decode<std::vector<SamplingRule>>("rules");
    return response;
}

std::string SetupResponse::debugDescription() const {
    std::string rulesText;
    // An encoding error puts its message in place of the rules, so the description can still be
    // produced.
    try {
        rulesText = platform::JSONEncoder().encodeToString(rules);
    } catch (const std::exception& error) {
        rulesText = error.what();
    }
    return fmt::format("SetupResponse(sendNextBatchInterval: {}, rules: {})", sendNextBatchInterval, rulesText);
}

DecodedSetupResponse DecodedSetupResponse::decode(platform::Decoder& decoder) {
    auto c = decoder.container();
    DecodedSetupResponse decoded;
    decoded.setupResponse.sendNextBatchInterval = c.decode<double>("send_next_batch_interval");
    // Good rules keep their relative order, which shouldSend depends on. With three rules and a
    // bad second one, the response holds the first and third, and rulesErrors holds one error. A
    // failure to read the interval still throws.
    for (auto& element : c.decode<std::vector<DecodableResult<SamplingRule>>>("rules")) {
        if (element.value) {
            decoded.setupResponse.rules.push_back(std::move(*element.value));
        } else {
            decoded.rulesErrors.push_back(element.error);
        }
    }
    return decoded;
}

std::string DecodedSetupResponse::debugDescription() const {
    std::vector<std::string> errors;
    for (const auto& error : rulesErrors) errors.push_back(errorDescription(error));
    return fmt::format("DecodedSetupResponse(setupResponse: {}, rulesErrors: {})", setupResponse.debugDescription(),
                       fmt::join(errors, ", "));
}

}  // namespace tinglet
