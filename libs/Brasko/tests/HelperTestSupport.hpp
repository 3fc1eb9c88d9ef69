#pragma once
// Shared by the helper tests: the message of the stop a call takes through
// the throwing fatal handler, or a test failure when it does not stop.
#include <gtest/gtest.h>

#include <string>

#include "platform/core/Fatal.hpp"

namespace brasko::test {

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

}  // namespace brasko::test
