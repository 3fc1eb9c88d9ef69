#pragma once
// What the transcript tests share: a call known only by its id.
#include <string>

#include "QuorvoSDK/Call.hpp"

namespace quorvo::transcriptions::test {

inline sdk::Call call(std::string id) {
    sdk::Call c = sdk::Call::empty();
    c.id = std::move(id);
    return c;
}

}  // namespace quorvo::transcriptions::test
