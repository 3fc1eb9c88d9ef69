#pragma once
// The stores under test, each as a pair: the writer's step (run in the killed
// process) and the check of what a restart reads (run in the test).
#include <cstdint>
#include <filesystem>
#include <functional>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::test {
class World;
}

namespace quorvo::crash {

struct CrashStore {
    std::string name;
    /// Writes record `n` through the store's own write call; returns once the
    /// store says the write is done. Runs in the writer process, whose world
    /// paths are the test's.
    std::function<void(std::uint64_t n)> write;
    /// Reopens the store from its files and checks that every number of
    /// `committed` reads back exactly, and that nothing reads back damaged.
    /// Runs in the test after the writer died; reports through gtest.
    std::function<void(const std::vector<std::uint64_t>& committed)> check;
};

/// The stores of this test binary (each binary lists its own, so that the
/// library stores' writers start without the app's modules).
const std::vector<CrashStore>& crashStores();
const CrashStore* crashStore(std::string_view name);
/// The stores of the libraries and the platform.
std::vector<CrashStore> libraryStores();

/// The container's Library folder.
std::filesystem::path library();

/// The bytes of record n: its number first, then a few kilobytes of filler
/// (so that a write takes long enough to be cut in the middle).
std::string recordText(std::uint64_t n);

/// The writer's main: `--crash-writer STORE CONTAINER KEYCHAIN FIRST [LIMIT]`.
/// Writes records FIRST, FIRST+1, ... and reports each committed number as 8
/// bytes on descriptor 3, until it is killed; with LIMIT, it dies inside the
/// first write that would take a file past LIMIT bytes (SIGXFSZ).
int runCrashWriter(int argc, char** argv);

/// What one writer reported before it died, or why the round went wrong.
struct Round {
    std::vector<std::uint64_t> committed;
    std::string failure;
};

/// Starts a writer of `store` at record `first` in the world's container,
/// kills it `delay` after its first report (after its start with
/// `fromSpawn`, so that it may die while it starts) and returns every
/// number it reported. With `sizeLimit`, it dies inside the first write that
/// would take a file past that many bytes.
Round killWriterDuringWrites(const std::string& store, const platform::test::World& world, std::uint64_t first,
                             std::chrono::microseconds delay, std::optional<std::uint64_t> sizeLimit,
                             bool fromSpawn = false);

}  // namespace quorvo::crash
