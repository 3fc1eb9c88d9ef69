/*
 * Swaps the process-wide paths, runtime, device profile and console for a test's own, and puts
 * them back when the object dies. The constructor builds a temporary root and redirects the
 * globals to it before the reset hooks run; the destructor runs the hooks first, then undoes the
 * rest. gCurrent marks the one live world.
 */
#include "platform/testing/World.hpp"

#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include "platform/core/ResetHooks.hpp"
#include "platform/foundation/BundleStrings.hpp"

namespace platform::test {
namespace {

World* gCurrent = nullptr;

std::filesystem::path makeTemporaryRoot() {
    // mkdtemp overwrites the X characters in place, so it needs a mutable string, which then holds
    // the created path.
    auto pattern = (std::filesystem::temp_directory_path() / "quorvo-world-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) fatalError("World: cannot create a temporary directory");
    return pattern;
}

void makeDirectory(const std::filesystem::path& p) {
    std::error_code ec;
    std::filesystem::create_directories(p, ec);
    if (ec) fatalError("World: cannot create " + p.string() + ": " + ec.message());
}

FatalHandler throwingHandler() {
    return [](const std::string& message) { throw FatalError(message); };
}

}  // namespace

// The handler is installed before the body runs, so a failed check below throws. A second world
// fails before touching paths or runtime, and its destructor never runs, leaving the first world
// intact.
World::World(Mode mode) : mode_(mode), fatal_(throwingHandler()) {
    if (gCurrent) fatalError("World: only one test world may exist at a time");
    root_ = makeTemporaryRoot();
    paths_.containerRoot = root_ / "container";
    paths_.keychainRoot = root_ / "keychain";
    makeDirectory(paths_.containerRoot);
    makeDirectory(paths_.keychainRoot);
    previousPaths_ = worldPaths();
    setWorldPaths(paths_);
    Runtime::configure(mode == Mode::threaded ? Runtime::Mode::threaded : Runtime::Mode::deterministic);
    clock_ = Runtime::manualClock();
    setDeviceProfile(DeviceProfile{});
    gCurrent = this;
    // Last, so hooks already see the new paths, clock and current world.
    runResetHooks();
}

World::~World() {
    // Hooks first, while the test runtime still takes what they enqueue; then
    // everything pending is dropped with the test mode. The next world runs
    // them again at its start.
    try {
        // An exception leaving a destructor would terminate the process.
        runResetHooks();
    } catch (...) {
    }
    Runtime::configure(Runtime::Mode::live);
    setDeviceProfile(DeviceProfile{});
    setWorldPaths(previousPaths_);
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
    gCurrent = nullptr;
}

World* World::current() noexcept { return gCurrent; }

void World::reinstall() {
    std::error_code ec;
    std::filesystem::remove_all(paths_.containerRoot, ec);
    makeDirectory(paths_.containerRoot);
    runResetHooks();
    // The app's texts are the app's, not the container's: they stay.
    if (strings_) BundleStrings::setMainBundleFallback(*strings_);
}

void World::loadStringsTable(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) fatalError("World: cannot read the strings table " + file.string());
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    auto table = BundleStrings::parse(bytes);
    if (!table) {
        fatalError("World: the strings table " + file.string() + " does not parse at line " +
                   std::to_string(table.error().line) + ": " + table.error().reason);
    }
    // Reached only after a successful parse, so a failed load keeps the earlier table.
    strings_ = std::make_shared<const BundleStrings::Table>(std::move(*table));
    BundleStrings::setMainBundleFallback(*strings_);
}

}  // namespace platform::test
