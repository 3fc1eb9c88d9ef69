#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/core/Fatal.hpp"
#include "platform/core/NetworkPolicy.hpp"

int main(int argc, char** argv) {
    ::testing::InitGoogleMock(&argc, argv);
    platform::installThrowingFatalHandler();
    // Unit tests reach the local sandbox only, never the outside network.
    platform::setOutsideNetworkAllowed(false);
    return RUN_ALL_TESTS();
}
