#pragma once
// The in-process sandbox over HTTPS for the live upload tests, trusted for
// the fixture's lifetime, and what it received, with gunzipped bodies.
#include <gtest/gtest.h>
#include <zlib.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/net/HttpTransport.hpp"
#include "platform/testing/World.hpp"
#include "sandbox/testing/TrustedSandbox.hpp"

namespace nimbl::test {

inline std::optional<std::string> gunzip(const std::string& compressed) {
    z_stream stream{};
    if (inflateInit2(&stream, 31) != Z_OK) return std::nullopt;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    stream.avail_in = static_cast<uInt>(compressed.size());
    std::string out;
    char buffer[16384];
    int status = Z_OK;
    while (status == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        status = inflate(&stream, Z_NO_FLUSH);
        out.append(buffer, sizeof buffer - stream.avail_out);
    }
    inflateEnd(&stream);
    return status == Z_STREAM_END ? std::optional<std::string>(out) : std::nullopt;
}

/// The trusted sandbox of one test, with the events service's signing key.
class TrustedEventsSandbox {
public:
    explicit TrustedEventsSandbox(platform::test::World& world) {
        sandbox.start(world, "events-sandbox", false);
        sandbox->setSetting("events.quillet_key", key);
        platform::net::setTransport(platform::net::makeCurlTransport());
    }

    std::string url(const std::string& path = "/v4/events") const { return sandbox->baseURL() + path; }
    std::vector<quorvo::sandbox::Request> uploads() const { return sandbox->receivedRequests(); }
    std::int64_t storedEvents() {
        return quorvo::sandbox::Database::integer(sandbox->database().queryOne("SELECT COUNT(*) FROM nimbl_events")->at(0));
    }

    const std::string key = "nimbl-sandbox-key";
    quorvo::sandbox::test::TrustedSandbox sandbox;
};

}  // namespace nimbl::test
