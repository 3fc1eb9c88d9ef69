#pragma once
// The message of the stop a call takes through the throwing fatal handler
// (the one the test main and the World install), or a test failure when the
// call does not stop.
//
//   EXPECT_EQ(platform::test::stopMessage([&] { average(std::vector<double>{}); }),
//             "Cannot average an empty collection");
#include <gtest/gtest.h>

#include <string>

#include "platform/core/Fatal.hpp"

namespace platform::test {

template <class F>
std::string stopMessage(F&& call) {
    try {
        call();
    } catch (const platform::FatalError& stop) {
        return stop.message();
    }
    ADD_FAILURE() << "expected the call to stop the process";
    return "<did not stop>";
}

}  // namespace platform::test
