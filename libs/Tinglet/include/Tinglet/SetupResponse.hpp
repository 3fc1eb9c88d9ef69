#pragma once
// The monitoring service's set-up answer: seconds between two batch uploads
// ("send_next_batch_interval") and the sampling rules ("rules").
//
// SetupResponse is the strict form (every rule must read), kept in the
// set-up response file. DecodedSetupResponse is the lenient form the
// service's answer is read in: the interval and the "rules" array are
// required, but a rule that does not read is left out and its error kept.
#include <exception>
#include <string>
#include <vector>

#include "Tinglet/SamplingRule.hpp"

namespace tinglet {

struct SetupResponse {
    double sendNextBatchInterval = 0;
    std::vector<SamplingRule> rules;

    friend bool operator==(const SetupResponse&, const SetupResponse&) = default;
    std::size_t hashValue() const;

    /// Whether the event is uploaded: the verdict of the first rule that
    /// applies; false when none applies or there are no rules.
    bool shouldSend(const DebugEventWithMetadata& event, bool isPremium, bool isWrenlet,
                    const std::vector<std::string>& experiments) const;

    void encode(platform::Encoder& encoder) const;
    static SetupResponse decode(platform::Decoder& decoder);

    std::string debugDescription() const;
};

struct DecodedSetupResponse {
    SetupResponse setupResponse;
    /// One error per rule that did not read, in the order of the answer.
    std::vector<std::exception_ptr> rulesErrors;

    static DecodedSetupResponse decode(platform::Decoder& decoder);
    std::string debugDescription() const;
};

}  // namespace tinglet
