#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/ResetHooks.hpp"
#include "platform/core/ResettableState.hpp"

namespace {

struct Tally {
    std::string label;
    long count = 0;
    // Runs when the value holding it is destroyed.
    std::shared_ptr<std::function<void()>> onDrop;
};

// Process-wide like every stand-in's state: its reset hook outlives the test.
platform::ResettableState<Tally>& tally() {
    static platform::ResettableState<Tally> state("ResettableStateTests.tally",
                                                    [] { return Tally{"initial", 0, nullptr}; });
    return state;
}

TEST(ResettableState, TheResetHookPutsBackTheInitialValue) {
    platform::runResetHooks();
    tally().with([](Tally& c) {
        c.label = "changed";
        c.count = 7;
    });
    EXPECT_EQ(tally().read(&Tally::count), 7);
    platform::runResetHooks();
    EXPECT_EQ(tally().read(&Tally::label), "initial") << "the owner's initial value, not a default one";
    EXPECT_EQ(tally().read(&Tally::count), 0);
}

TEST(ResettableState, WhatTheResetDropsMayUseTheStateAsItGoes) {
    platform::runResetHooks();
    long seenWhileDropped = -1;
    tally().with([&](Tally& c) {
        c.count = 3;
        c.onDrop = std::shared_ptr<std::function<void()>>(new std::function<void()>, [&](std::function<void()>* f) {
            delete f;
            // A callback's captures released by the reset reach the stand-in
            // again: this must not wait on the lock the reset holds.
            seenWhileDropped = tally().read(&Tally::count);
        });
    });
    platform::runResetHooks();
    EXPECT_EQ(seenWhileDropped, 0) << "the replaced value goes after the fresh one is in place";
}

TEST(ResettableState, ConcurrentChangesAreSerialised) {
    platform::runResetHooks();
    constexpr int threads = 4;
    constexpr int perThread = 20000;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([] {
            for (int i = 0; i < perThread; ++i) {
                tally().with([](Tally& c) {
                    // Read, then write: two steps that only the lock keeps together.
                    const long seen = c.count;
                    c.count = seen + 1;
                });
            }
        });
    }
    for (auto& w : workers) w.join();
    EXPECT_EQ(tally().read(&Tally::count), long{threads} * perThread);
}

}  // namespace
