/*
 * Reads and writes the meeting of a call under the keys "id" and "summary", either of which may be
 * absent when decoding.
 */
#include "QuorvoSDK/CallMeeting.hpp"

#include "platform/foundation/Coding.hpp"

namespace quorvo::sdk {

CallMeeting CallMeeting::decode(platform::Decoder& decoder) {
    auto c = decoder.container();
    return {c.decodeIfPresent<std::string>("id"), c.decodeIfPresent<std::string>("summary")};
}

void CallMeeting::encode(platform::Encoder& encoder) const {
    auto c = encoder.container();
    c.encode("id", id);
    c.encode("summary", summary);
}

}  // namespace quorvo::sdk
