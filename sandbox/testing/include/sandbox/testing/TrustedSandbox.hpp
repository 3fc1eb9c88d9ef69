#pragma once
// The in-process sandbox for one test, reached over real HTTPS: started on a
// free loopback port with its own state folder beside the world's container,
// its CA trusted by the URL session while it runs. What it changed (the
// trusted CA file) is put back by its destructor, so a test that fails half
// way through its set-up leaves nothing behind for the next one. It keeps the
// world's time (its virtual wall clock and uptime), as the host's sandbox
// keeps the app's: what it dates by "today" or stamps "now", and its codes'
// lifetimes, lockouts and send windows, follow the test's clock.
//
//   class ThingAgainstSandbox : public ::testing::Test {
//   protected:
//       void SetUp() override { sandbox.start(world); }   // after the world is set up
//       platform::test::World world;
//       quorvo::sandbox::test::TrustedSandbox sandbox;    // declared after the world
//   };
//   ... sandbox->baseURL(), sandbox->router().add(...), sandbox->setSetting(...)
//
// Declare it after the World: it is stopped before the world's folders go.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "sandbox/Sandbox.hpp"

namespace platform::test {
class World;
}

namespace quorvo::sandbox::test {

class TrustedSandbox {
public:
    TrustedSandbox() = default;
    /// Starts at once (see start).
    explicit TrustedSandbox(platform::test::World& world, std::string folder = "sandbox", bool seedDemoData = true);
    TrustedSandbox(const TrustedSandbox&) = delete;
    TrustedSandbox& operator=(const TrustedSandbox&) = delete;
    ~TrustedSandbox();

    /// Starts the sandbox with its state in `folder` beside the world's
    /// container and trusts its CA.
    void start(platform::test::World& world, std::string folder = "sandbox", bool seedDemoData = true);
    /// Stops it and puts back the CA file trusted before start.
    void stop();
    /// Trusts the sandbox's CA again (after a test or a relaunch changed it).
    void trust();
    bool running() const noexcept { return sandbox_ != nullptr; }

    Sandbox* operator->() const { return sandbox_.get(); }
    Sandbox& operator*() const { return *sandbox_; }

private:
    std::unique_ptr<Sandbox> sandbox_;
    std::optional<std::filesystem::path> previousCA_;
};

}  // namespace quorvo::sandbox::test
