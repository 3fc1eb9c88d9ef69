// Reading a request from its bytes as the server reads it off a connection:
// what it keeps of a good request, and the status a bad one is answered with.
#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "sandbox/HttpTypes.hpp"

using quorvo::sandbox::parseRequest;
using quorvo::sandbox::Request;

TEST(SandboxRequestParsing, ReadsMethodTargetQueryHeadersAndBody) {
    auto parsed = parseRequest(
        "post /v3/login?phone=%2B1555&flag&=dropped HTTP/1.1\r\nHost: x\r\ncontent-type: text/plain\r\n"
        "Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n");
    auto* request = std::get_if<Request>(&parsed);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->method, "post");
    EXPECT_EQ(request->path, "/v3/login");
    EXPECT_EQ(request->target, "/v3/login?phone=%2B1555&flag&=dropped");
    EXPECT_EQ(request->query, (std::vector<std::pair<std::string, std::string>>{{"phone", "+1555"}, {"flag", ""}}));
    EXPECT_EQ(request->header("Content-Type"), "text/plain");
    EXPECT_EQ(request->body, "hello");
}

TEST(SandboxRequestParsing, RefusesWithTheServersStatusOrWaitsForMore) {
    struct Case {
        std::string bytes;
        int status;
    };
    const Case cases[] = {
        {"GET / HTTP/1.1\r\nHost: x\r\n", 0},                                      // header not ended
        {"POST / HTTP/1.1\r\nContent-Length: 10\r\n\r\nabc", 0},                   // body cut short
        {"", 0},
        {"GET / HTTP/9.9\r\n\r\n", 400},                                           // unknown version
        {"GET / HTTP/1.1\r\nBad Header\r\n\r\n", 400},                             // field without a colon
        {"POST / HTTP/1.1\r\nContent-Length: x\r\n\r\n", 400},                     // bad length
        {"POST / HTTP/1.1\r\nContent-Length: 99999999999\r\n\r\n", 413},           // over the body limit
        {"GET / HTTP/1.1\r\nX: " + std::string(70 * 1024, 'a') + "\r\n\r\n", 431},  // over the header limit
        // Start line and fields each within the limit, together over it.
        {"GET /" + std::string(40 * 1024, 'a') + " HTTP/1.1\r\nX: " + std::string(30 * 1024, 'b') + "\r\n\r\n", 431},
        // A coding the server does not implement, before its body comes.
        {"POST / HTTP/1.1\r\nTransfer-Encoding: gzip, chunked\r\n\r\n", 501},
        {"POST / HTTP/1.1\r\nTransfer-Encoding: deflate,Chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n", 501},
    };
    for (const auto& c : cases) {
        auto parsed = parseRequest(c.bytes);
        ASSERT_TRUE(std::holds_alternative<int>(parsed)) << c.bytes.substr(0, 60);
        EXPECT_EQ(std::get<int>(parsed), c.status) << c.bytes.substr(0, 60);
    }
}
