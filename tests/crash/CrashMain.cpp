// The test main, or the writer's when started with --crash-writer: the
// writer starts from exec, so no thread of the test's runtime exists in it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

#include "StoreWriters.hpp"
#include "platform/core/Fatal.hpp"

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--crash-writer") == 0) return quorvo::crash::runCrashWriter(argc, argv);
    ::testing::InitGoogleMock(&argc, argv);
    platform::installThrowingFatalHandler();
    return RUN_ALL_TESTS();
}
