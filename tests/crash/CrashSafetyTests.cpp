// Every store against sudden death: a writer process (this binary with
// --crash-writer) writes numbered records and reports each one after the
// store's write call returned; the test kills it with SIGKILL after a
// random short delay, reopens the store here and checks that every reported
// record reads back and nothing reads back half-written. Several rounds a
// store, each writer carrying on over what the last one left. Every other
// round the writer also has a file-size limit a random few kilobytes past
// its largest file, so it dies inside a write (SIGXFSZ) with the bytes up to
// the limit written: a torn write at a random offset, which a random delay
// rarely hits.
//
// The delays come from a fixed seed, printed with any failure; set
// QUORVO_CRASH_SEED to repeat a run with another.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "StoreWriters.hpp"
#include "platform/core/ResetHooks.hpp"
#include "platform/testing/World.hpp"

extern char** environ;

namespace quorvo::crash {
namespace {

constexpr int rounds = 8;
constexpr std::uint64_t recordsPerRound = 1'000'000;
constexpr std::chrono::microseconds longestDelay{25'000};
constexpr std::chrono::microseconds limitedWriterDeadline{300'000};

std::uint64_t seed() {
    if (const char* text = std::getenv("QUORVO_CRASH_SEED")) return std::strtoull(text, nullptr, 10);
    return 20261217;
}

/// Closes a descriptor when it goes.
struct Descriptor {
    int fd = -1;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
    void close() {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
};

/// Reads whole 8-byte numbers until `count` arrived (or the end); false at
/// the end of the pipe.
bool readNumbers(int fd, std::vector<std::uint64_t>& numbers, std::size_t count) {
    while (numbers.size() < count) {
        std::uint64_t n = 0;
        std::size_t got = 0;
        while (got < sizeof n) {
            const ssize_t r = ::read(fd, reinterpret_cast<char*>(&n) + got, sizeof n - got);
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) return false;
            got += static_cast<std::size_t>(r);
        }
        numbers.push_back(n);
    }
    return true;
}

/// Collects reports until the pipe ends or `delay` has passed.
void waitForEnd(int fd, std::vector<std::uint64_t>& numbers, std::chrono::microseconds delay) {
    const auto deadline = std::chrono::steady_clock::now() + delay;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return;
        pollfd watched{fd, POLLIN, 0};
        const int ready = ::poll(&watched, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return;
        if (!readNumbers(fd, numbers, numbers.size() + 1)) return;
    }
}

}  // namespace

Round killWriterDuringWrites(const std::string& store, const platform::test::World& world, std::uint64_t first,
                             std::chrono::microseconds delay, std::optional<std::uint64_t> sizeLimit,
                             bool fromSpawn) {
    Round round;
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        round.failure = "no pipe";
        return round;
    }
    Descriptor reading{ends[0]};
    Descriptor writing{ends[1]};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, writing.fd, 3);
    std::string self = "/proc/self/exe";
    std::string container = world.containerRoot().string();
    std::string keychain = world.keychainRoot().string();
    std::string from = std::to_string(first);
    std::string limit = sizeLimit ? std::to_string(*sizeLimit) : std::string();
    std::vector<char*> argv{self.data(),     const_cast<char*>("--crash-writer"), const_cast<char*>(store.c_str()),
                            container.data(), keychain.data(), from.data()};
    if (sizeLimit) argv.push_back(limit.data());
    argv.push_back(nullptr);
    pid_t child = -1;
    const int spawned = ::posix_spawn(&child, self.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        round.failure = "the writer could not be started";
        return round;
    }
    writing.close();
    // The size limit may end the writer before its first report, and a
    // writer killed while it starts has reported nothing.
    const bool started = fromSpawn || readNumbers(reading.fd, round.committed, 1) || sizeLimit;
    if (started) waitForEnd(reading.fd, round.committed, delay);
    ::kill(child, SIGKILL);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    readNumbers(reading.fd, round.committed, SIZE_MAX);
    const bool killed = WIFSIGNALED(status) && (WTERMSIG(status) == SIGKILL || (sizeLimit && WTERMSIG(status) == SIGXFSZ));
    if (!killed) {
        round.failure = "the writer ended by itself (status " + std::to_string(status) + ") before it was killed";
    } else if (!started) {
        round.failure = "the writer was killed before it committed anything";
    }
    return round;
}

namespace {

/// The size of the largest file the stores keep.
std::uint64_t largestFile(const platform::test::World& world) {
    std::uint64_t largest = 0;
    for (const auto& root : {world.containerRoot(), world.keychainRoot()}) {
        std::error_code ec;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root, ec)) {
            std::error_code sizeError;
            if (entry.is_regular_file(sizeError)) largest = std::max<std::uint64_t>(largest, entry.file_size(sizeError));
        }
    }
    return largest;
}

class CrashSafety : public ::testing::TestWithParam<std::string> {};

TEST_P(CrashSafety, EveryCommittedWriteSurvivesSigkillAndNothingHalfWrittenIsRead) {
    platform::test::World world;
    const CrashStore* store = crashStore(GetParam());
    ASSERT_NE(store, nullptr);
    const auto runSeed = seed() ^ std::hash<std::string>{}(store->name);
    SCOPED_TRACE("QUORVO_CRASH_SEED=" + std::to_string(seed()));
    std::mt19937_64 random(runSeed);
    std::uniform_int_distribution<std::int64_t> delays(0, longestDelay.count());

    std::vector<std::uint64_t> committed;
    for (int r = 0; r < rounds; ++r) {
        SCOPED_TRACE("round " + std::to_string(r));
        auto delay = std::chrono::microseconds(delays(random));
        std::optional<std::uint64_t> sizeLimit;
        if (r % 2 == 1) {
            sizeLimit = largestFile(world) + std::uniform_int_distribution<std::uint64_t>(1, 16384)(random);
            delay = limitedWriterDeadline;  // a store of many small files may never pass the limit
        }
        auto round = killWriterDuringWrites(store->name, world, (r + 1) * recordsPerRound, delay, sizeLimit);
        ASSERT_TRUE(round.failure.empty()) << round.failure;
        committed.insert(committed.end(), round.committed.begin(), round.committed.end());
        // A restart: the stand-ins forget what they had loaded and read the files again.
        platform::runResetHooks();
        store->check(committed);
        if (HasFailure()) return;
    }
    EXPECT_GE(committed.size(), static_cast<std::size_t>(rounds));
}

std::vector<std::string> storeNames() {
    std::vector<std::string> names;
    for (const auto& store : crashStores()) names.push_back(store.name);
    return names;
}

INSTANTIATE_TEST_SUITE_P(Stores, CrashSafety, ::testing::ValuesIn(storeNames()),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace quorvo::crash
