#pragma once
// What the sandbox's tests share: a sandbox of the test's own, with its state
// in a fresh temporary folder that goes with the test, and one HTTPS exchange
// with it made as a client makes it, trusting the sandbox's CA.
//
//   class ThingService : public quorvo::sandbox::test::ScratchSandboxTest {};
//   TEST_F(ThingService, ...) { sandbox->setSetting(...); httpsExchange(*sandbox, "GET", sandbox->baseURL() + "/x"); }
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <string>
#include <vector>

#include "sandbox/Sandbox.hpp"

namespace quorvo::sandbox::test {

/// A new empty folder under the temporary directory, its name starting with
/// `prefix`.
std::filesystem::path freshTestDirectory(const std::string& prefix = "quorvo-sandbox-test-");

/// Starts a sandbox on a free loopback port before each test (with the demo
/// data unless the subclass says otherwise) and stops it and removes its
/// folder after. A subclass that sets more up overrides SetUp and calls
/// this one first.
class ScratchSandboxTest : public ::testing::Test {
protected:
    explicit ScratchSandboxTest(bool seedDemoData = true) : seedDemoData_(seedDemoData) {}
    void SetUp() override;
    void TearDown() override;
    /// Replaces the sandbox with a fresh one (its folder emptied) whose world
    /// has `clock` as its time.
    void restartFreshWithClock(std::function<std::chrono::system_clock::time_point()> clock,
                               std::string timeZone = "UTC");

    std::filesystem::path dir;
    /// The sandbox's monotonic time (Options::uptime), which only the test
    /// moves: what its codes, lockouts and send windows run on.
    std::chrono::steady_clock::duration uptime = std::chrono::hours(1);
    std::unique_ptr<Sandbox> sandbox;

private:
    bool seedDemoData_;
};

/// One request handled in process, as the server would handle it: `path` is
/// the target, its query items decoded into the request's query; no client
/// address.
Response handleInProcess(Sandbox& sandbox, const std::string& method, const std::string& path, std::string body = {});

struct HttpsReply {
    long status = 0;  // 0 when no answer came (the failure is reported to the test)
    std::string body;
    std::string contentType;
    /// The reply's header fields as received ("Name: value").
    std::vector<std::string> headerLines;
    /// The value of the header field (name compared without case), if sent.
    std::optional<std::string> header(std::string_view name) const;
};

/// One request to `url` with `method`, the body unless it is empty and
/// `headers` as whole lines ("Name: value").
HttpsReply httpsExchange(const Sandbox& sandbox, const std::string& method, const std::string& url,
                         const std::string& body = {}, const std::vector<std::string>& headers = {});

}  // namespace quorvo::sandbox::test
