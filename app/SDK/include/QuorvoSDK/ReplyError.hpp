#pragma once
// The "error" member of the legacy command replies: a code and a message,
// each optional; a present member of another type fails the reply.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/foundation/Coding.hpp"

namespace quorvo::sdk {

struct ReplyError {
    std::optional<std::int64_t> code;
    std::optional<std::string> message;

    static ReplyError decode(platform::Decoder& decoder) {
        auto c = decoder.container();
        return {c.decodeIfPresent<std::int64_t>("code"), c.decodeIfPresent<std::string>("message")};
    }
};

}  // namespace quorvo::sdk
