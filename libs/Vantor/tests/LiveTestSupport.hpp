/*
 * Gives live tests one fixture that owns the world, the sandbox and the recording neighbours, and
 * hands out clients wired to them. SetUp installs the transport and starts the sandbox;
 * parameters() then reads the sandbox's address, so a client can be made only after that. Because
 * the neighbours belong to the fixture, clients made before and after relaunch() share the same
 * recorders. A free helper digs the URL error code out of a nested error.
 */
#pragma once
// A live backend client against the in-process sandbox's makers' backend
// over HTTPS, with recording neighbours, and a relaunch of the device.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "ClientTestSupport.hpp"
#include "StateTestSupport.hpp"
#include "Vantor/AppSettings.hpp"
#include "Vantor/ErrorText.hpp"
#include "Vantor/VantorLive.hpp"
#include "platform/core/ResetHooks.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/net/HttpTransport.hpp"
#include "platform/testing/World.hpp"
#include "sandbox/testing/TrustedSandbox.hpp"

namespace vantor::test {

using Client = Vantor<AppSettings>;
using Response = SetupResponse<AppSettings>;

/// The URL error code a networkRequestFailed carries, or none.
inline std::optional<long> carriedURLErrorCode(const std::exception_ptr& error) {
    const auto* failure = errorAs<VantorError>(error);
    if (!failure) return std::nullopt;
    const auto* network = failure->as<VantorError::NetworkRequestFailed>();
    if (!network) return std::nullopt;
    // The code sits two levels down: the VantorError case holds another exception, and that one
    // has to be a platform::Error.
    const auto* carried = errorAs<platform::Error>(network->error);
    if (!carried) return std::nullopt;
    return carried->code();
}

class LiveClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        connect();
        sandbox.start(world, "makers");
        // Must equal backendQuilletKey in parameters(), or the signatures are refused.
        sandbox->setSetting("makers.quillet_key", "sandbox-key");
        // The test device ("Userdefaults-Id" ud-7) is a staff device.
        sandbox->setSetting("makers.wrenlet_devices", R"(["ud-7"])");
    }
    void TearDown() override { world.runUntilIdle(); }

    static void connect() { platform::net::setTransport(platform::net::makeCurlTransport()); }

    /// A new launch on the same device: shared instances forget what they
    /// loaded (user defaults are read again from their files).
    void relaunch() {
        // Pending work finishes first, so that nothing from the old launch runs on after the
        // hooks. The transport and the sandbox's trust are set up again after the hooks, not
        // before, so the reset cannot undo them.
        world.runUntilIdle();
        platform::runResetHooks();
        connect();
        sandbox.trust();
    }

    LiveParameters parameters() {
        // The path need not exist: the version and build number come from the dictionary.
        auto bundle = std::make_shared<xbundle::XBundle>(std::make_shared<platform::Bundle>(
            std::filesystem::path("/nonexistent/App.app"),
            platform::PropertyList::Dictionary{{"CFBundleShortVersionString", "1.2.3"}, {"CFBundleVersion", "42"}}));
        // Designated initialisers must keep the order in which LiveParameters declares its
        // members.
        return LiveParameters{
            .adjustID = [] { return std::string("adid-1"); },
            .backendEndpoint = BackendEndpoint{*platform::URL::make(sandbox->baseURL()), std::nullopt, std::nullopt},
            .backendQuilletKey = "sandbox-key",
            .zntID = "znt-app",
            .porterly = porterly,
            .cleanupParameters = {},
            .maxDownloadSettingsRetryCount = 2,
            .persistenceKey = testPersistenceKey,
            .nimbl = nimbl,
            .xBundle = bundle,
            .secretMenu = {},
            .tinglet = tinglet::Tinglet::recording(recorder),
            .wrenletSimulatorsSecret = std::nullopt,
            .storageDirectoryName = "vantor",
        };
    }

    Client live() { return Client::live(parameters()); }

    std::vector<quorvo::sandbox::Request> received() const { return sandbox->receivedRequests(); }

    // Declared before the sandbox, so it is destroyed after the sandbox that was started on it.
    platform::test::World world;
    quorvo::sandbox::test::TrustedSandbox sandbox;
    std::shared_ptr<CountingPorterly> porterly = std::make_shared<CountingPorterly>();
    std::shared_ptr<RecordingNimbl> nimbl = std::make_shared<RecordingNimbl>();
    std::shared_ptr<tinglet::TingletRecorder> recorder = std::make_shared<tinglet::TingletRecorder>();
};

}  // namespace vantor::test
