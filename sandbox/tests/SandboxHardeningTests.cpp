// What the sandbox does with requests it cannot take, and how much of what
// it received it keeps.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ScratchSandbox.hpp"
#include "sandbox/Sandbox.hpp"

using namespace quorvo::sandbox;

namespace {

// Sends `bytes` as they are over TLS and returns the status line of the
// answer ("" when the connection closed without one).
std::string rawExchange(std::uint16_t port, const std::string& bytes) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    timeval bound{20, 0};  // a bound on a local exchange, not a timing assertion
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return "no connection";
    }
    SSL_CTX* context = SSL_CTX_new(TLS_client_method());
    SSL* ssl = SSL_new(context);
    SSL_set_fd(ssl, fd);
    std::string answer;
    if (SSL_connect(ssl) == 1) {
        SSL_write(ssl, bytes.data(), static_cast<int>(bytes.size()));
        char buffer[4096];
        for (int n; (n = SSL_read(ssl, buffer, sizeof buffer)) > 0;) answer.append(buffer, std::size_t(n));
    }
    SSL_free(ssl);
    SSL_CTX_free(context);
    ::close(fd);
    return answer;
}

std::string statusLine(const std::string& answer) { return answer.substr(0, answer.find("\r\n")); }

class SandboxHardening : public ::testing::Test {
protected:
    void start(std::size_t keptRequests = 64) {
        Options options{dir, 0, true};
        options.keptRequests = keptRequests;
        sandbox = std::make_unique<Sandbox>(options);
        sandbox->start();
    }
    void TearDown() override {
        sandbox.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::filesystem::path dir = test::freshTestDirectory("quorvo-sandbox-hardening-");
    std::unique_ptr<Sandbox> sandbox;
};

}  // namespace

TEST_F(SandboxHardening, RequestsItCannotReadGetAnAnswerBeforeTheConnectionCloses) {
    start();
    const std::string head = "POST /health HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    struct Case {
        std::string name;
        std::string bytes;
        std::string status;
    };
    const Case cases[] = {
        {"oversized headers", head + "X-Big: " + std::string(70 * 1024, 'a') + "\r\n\r\n",
         "HTTP/1.1 431 Request Header Fields Too Large"},
        {"many header fields, each small", head + [] {
             std::string fields;
             for (int i = 0; i < 2000; ++i) fields += "X-F" + std::to_string(i) + ": " + std::string(40, 'b') + "\r\n";
             return fields;
         }() + "\r\n",
         "HTTP/1.1 431 Request Header Fields Too Large"},
        {"broken chunked body", head + "Transfer-Encoding: chunked\r\n\r\nZZ\r\nabc\r\n0\r\n\r\n",
         "HTTP/1.1 400 Bad Request"},
        {"negative Content-Length", head + "Content-Length: -1\r\n\r\n", "HTTP/1.1 400 Bad Request"},
        {"Content-Length beyond the limit", head + "Content-Length: 999999999999\r\n\r\n",
         "HTTP/1.1 413 Payload Too Large"},
        {"a bad method token", "G(T /health HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", "HTTP/1.1 400 Bad Request"},
    };
    for (const auto& c : cases) {
        const auto answer = rawExchange(sandbox->port(), c.bytes);
        EXPECT_EQ(statusLine(answer), c.status) << c.name;
        // The body in the sandbox's one error shape, its reason the message.
        const auto body = answer.substr(std::min(answer.size(), answer.find("\r\n\r\n") + 4));
        EXPECT_EQ(body, "{\"code\":" + c.status.substr(9, 3) + ",\"message\":\"" + c.status.substr(13) + "\"}")
            << c.name;
    }
    EXPECT_EQ(statusLine(rawExchange(sandbox->port(), "GET /health HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n")),
              "HTTP/1.1 200 OK")
        << "and the server goes on";
}

TEST_F(SandboxHardening, OnlyTheMostRecentRequestsAreKept) {
    start(3);
    for (int i = 0; i < 5; ++i) {
        Request request;
        request.method = "GET";
        request.path = request.target = "/health/" + std::to_string(i);
        request.body = std::string(1024, 'x');
        sandbox->handle(std::move(request));
    }
    auto kept = sandbox->receivedRequests();
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(kept.front().target, "/health/2");
    EXPECT_EQ(kept.back().target, "/health/4");

    sandbox.reset();
    start(0);
    Request request;
    request.method = "GET";
    request.path = request.target = "/health";
    sandbox->handle(std::move(request));
    EXPECT_TRUE(sandbox->receivedRequests().empty());
}
