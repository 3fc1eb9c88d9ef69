#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/core/Fatal.hpp"

int main(int argc, char** argv) {
    ::testing::InitGoogleMock(&argc, argv);
    platform::installThrowingFatalHandler();
    return RUN_ALL_TESTS();
}
