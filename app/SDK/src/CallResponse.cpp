/*
 * Reads and writes a batch of calls with an optional "next_cursor"; the "calls" key must be
 * present. fromJSON sets the date strategy itself, so the dates inside the calls are read as ISO
 * 8601 text.
 */
#include "QuorvoSDK/CallResponse.hpp"

#include "platform/foundation/Coding.hpp"
#include "platform/foundation/JSONDecoder.hpp"

namespace quorvo::sdk {

CallResponse CallResponse::decode(platform::Decoder& decoder) {
    auto c = decoder.container();
    return {c.decode<std::vector<Call>>("calls"), c.decodeIfPresent<std::string>("next_cursor")};
}

void CallResponse::encode(platform::Encoder& encoder) const {
    auto c = encoder.container();
    c.encode("calls", calls);
    c.encode("next_cursor", nextCursor);
}

CallResponse CallResponse::fromJSON(std::string_view body) {
    platform::JSONDecoder decoder;
    decoder.dateDecodingStrategy = platform::DateDecodingStrategy::iso8601();
    return decoder.decode<CallResponse>(body);
}

}  // namespace quorvo::sdk
