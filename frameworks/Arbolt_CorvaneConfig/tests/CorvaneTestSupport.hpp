/*
 * Runs a local configuration service for tests and hands out the parameters a client needs to
 * reach it. Constructing CorvaneSandbox sets the world's clock, starts the service, stores the key
 * pair in its settings, installs the curl transport and seeds three configurations. Tests then
 * change rows or script answers, build a client from parameters(), and read back what the service
 * received. CorvaneOutcome holds the values a completion was given, so that a test can check them
 * later.
 */
#pragma once
// The configuration service of the in-process sandbox over HTTPS, trusted
// for the fixture's lifetime, with a small set of configurations, and a
// client made for it.
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Arbolt_CorvaneConfig/ARBCorvaneConfig.hpp"
#include "platform/foundation/JSONSerialization.hpp"
#include "platform/net/HttpTransport.hpp"
#include "platform/testing/World.hpp"
#include "sandbox/testing/TrustedSandbox.hpp"

namespace arbolt::test {

// The text must be a JSON object: the result is dereferenced unchecked, so an array or broken text
// has no defined outcome here.
inline platform::JSONObject jsonObjectOf(std::string_view text) {
    return *platform::JSONSerialization::jsonObject(text).objectValue();
}

class CorvaneSandbox {
public:
    explicit CorvaneSandbox(platform::test::World& world) {
        // The service checks the signature's time against its own clock.
        world.setWallTime(std::chrono::system_clock::now());
        sandbox.start(world, "corvane-sandbox", false);
        // The service gets the same key pair that parameters() gives the client, so both sides
        // sign with equal values. Both strings are member initialisers and are ready before this
        // body runs.
        sandbox->setSetting("corvane.api_key", apiKey);
        sandbox->setSetting("corvane.api_secret", apiSecret);
        platform::net::setTransport(platform::net::makeCurlTransport());
        setConfig("DEFAULT", "default", R"({"paywall":"list-default"})");
        setConfig("T1", "track", R"({"paywall":"one","empty":null})");
        setConfig("S1", "sub", R"({"paywall":"sub"})");
    }

    void setConfig(const std::string& track, const std::string& kind, const std::string& json,
                   std::int64_t modified = 1700000000) {
        sandbox->database().execute(
            "INSERT OR REPLACE INTO corvane_configs (track_id, kind, config, modified_at) VALUES (?, ?, ?, ?)",
            {track, kind, json, modified});
    }
    void removeConfig(const std::string& track) {
        sandbox->database().execute("DELETE FROM corvane_configs WHERE track_id = ?", {track});
    }
    /// "<status> <body>" answered for the path before any check; "" removes it.
    void script(const std::string& path, const std::string& answer) {
        sandbox->setSetting("corvane.answer." + path, answer);
    }

    platform::URL baseURL() const { return *platform::URL::make(sandbox->baseURL() + "/corvane"); }
    platform::URL listURL() const { return *platform::URL::make(sandbox->baseURL() + "/corvane/configs"); }

    // Copies out the requests whose path equals the argument exactly, in the order
    // receivedRequests() gives them. A service path therefore needs its "/corvane" prefix.
    std::vector<quorvo::sandbox::Request> received(const std::string& path) const {
        std::vector<quorvo::sandbox::Request> found;
        for (auto& request : sandbox->receivedRequests()) {
            if (request.path == path) found.push_back(request);
        }
        return found;
    }

    ARBCorvaneConfig::Parameters parameters() const {
        ARBCorvaneConfig::Parameters p;
        p.apiKey = apiKey;
        p.apiSecret = apiSecret;
        // This built-in value differs from the service's "list-default", so a test can tell a
        // local fallback from an answer that came over the network.
        p.defaultConfig = platform::JSONObject{{"paywall", "default"}};
        p.configsListUrl = listURL();
        p.baseUrl = baseURL();
        return p;
    }

    const std::string apiKey = "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0";
    const std::string apiSecret = "9A8B7C6D-5E4F-3021-1F2E-3D4C5B6A7988";
    quorvo::sandbox::test::TrustedSandbox sandbox;
};

/// What a completion received.
struct CorvaneOutcome {
    std::optional<std::string> trackId;
    std::optional<platform::JSONObject> config;
};

}  // namespace arbolt::test
