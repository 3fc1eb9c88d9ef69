/*
 * Checks that fatal handlers and console sinks come back after a scope, and that reset hooks keep
 * their order. The Fatal tests rely on a throwing handler being installed before they run.
 */
#include <gtest/gtest.h>

#include "platform/core/Console.hpp"
#include "platform/core/Fatal.hpp"

using namespace platform;

TEST(Fatal, TestHandlerThrowsWithTheExactMessage) {
    try {
        fatalError("Trying to access value before setting it.");
        FAIL() << "fatalError returned";
    } catch (const FatalError& e) {
        EXPECT_EQ(e.message(), "Trying to access value before setting it.");
    }
}

TEST(Fatal, ScopedHandlerIsRestored) {
    std::string seen;
    {
        ScopedFatalHandler scoped([&](const std::string& m) {
            seen = m;
            throw std::logic_error("custom");
        });
        EXPECT_THROW(fatalError("x"), std::logic_error);
    }
    EXPECT_EQ(seen, "x");
    // A FatalError here, not a logic_error, shows that the earlier handler is back.
    EXPECT_THROW(fatalError("y"), FatalError);
}

TEST(Console, CaptureSeesLinesAndRestoresPreviousSink) {
    console::Capture outer;
    {
        console::Capture inner;
        console::log(console::Level::error, "boom", "Sub", "cat");
        ASSERT_EQ(inner.lines().size(), 1u);
        EXPECT_EQ(inner.lines()[0].subsystem, "Sub");
        EXPECT_TRUE(inner.contains("boo"));
    }
    console::print("after");
    // The outer capture lacks "boom" because the inner sink replaced it rather than passing lines
    // on.
    EXPECT_EQ(outer.texts(), std::vector<std::string>{"after"});
}

#include "platform/core/ResetHooks.hpp"

TEST(ResetHooks, RunInOrderAndReplaceByName) {
    std::string trace;
    registerResetHook("test.a", [&] { trace += "a"; });
    registerResetHook("test.b", [&] { trace += "b"; });
    registerResetHook("test.a", [&] { trace += "A"; });
    runResetHooks();
    // The second "test.a" replaced the first yet still runs ahead of "test.b".
    EXPECT_EQ(trace, "Ab");
    // The registry outlives this test, so the hooks that refer to the local trace are replaced
    // with empty ones.
    registerResetHook("test.a", [] {});
    registerResetHook("test.b", [] {});
}
