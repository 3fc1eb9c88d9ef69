// What the sandbox does with requests it cannot take, and how much of what
// it received it keeps.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <chrono>
#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "ScratchSandbox.hpp"
#include "sandbox/Sandbox.hpp"

using namespace quorvo::sandbox;

namespace {

// Sends `bytes` as they are over TLS and returns the status line of the
// answer ("" when the connection closed without one).
// A TCP connection to the sandbox's port (-1 with errno when there is none).
int connectTo(std::uint16_t port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    timeval bound{20, 0};  // a bound on a local exchange, not a timing assertion
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

// A TLS connection kept open across exchanges.
class TlsConnection {
public:
    explicit TlsConnection(std::uint16_t port) : fd_(connectTo(port)) {
        if (fd_ < 0) return;
        ssl_ = SSL_new(context_);
        SSL_set_fd(ssl_, fd_);
        connected_ = SSL_connect(ssl_) == 1;
    }
    ~TlsConnection() {
        if (ssl_) SSL_free(ssl_);
        SSL_CTX_free(context_);
        if (fd_ >= 0) ::close(fd_);
    }
    TlsConnection(const TlsConnection&) = delete;
    TlsConnection& operator=(const TlsConnection&) = delete;

    bool connected() const { return connected_; }
    bool send(const std::string& bytes) {
        return connected_ && SSL_write(ssl_, bytes.data(), static_cast<int>(bytes.size())) > 0;
    }
    // What arrives until the peer closes (or, with `until`, until the
    // answer holds it).
    std::string receive(const std::string& until = {}) {
        std::string answer;
        char buffer[4096];
        while (connected_ && (until.empty() || answer.find(until) == std::string::npos)) {
            const int n = SSL_read(ssl_, buffer, sizeof buffer);
            if (n <= 0) break;
            answer.append(buffer, std::size_t(n));
        }
        return answer;
    }
    // Whether the sandbox has sent something or closed, without waiting.
    bool readable() {
        pollfd p{fd_, POLLIN, 0};
        return ::poll(&p, 1, 0) > 0;
    }
    // Whether the sandbox has closed the connection, without waiting.
    bool closedByPeer() {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, 0) <= 0) return false;
        char byte;
        return ::recv(fd_, &byte, 1, MSG_PEEK) <= 0;
    }

private:
    SSL_CTX* context_ = SSL_CTX_new(TLS_client_method());
    int fd_;
    SSL* ssl_ = nullptr;
    bool connected_ = false;
};

// Sends `bytes` as they are over TLS and returns the answer ("" when the
// connection closed without one).
std::string rawExchange(std::uint16_t port, const std::string& bytes) {
    TlsConnection connection(port);
    if (!connection.connected()) return {};
    connection.send(bytes);
    return connection.receive();
}

// Blocks until the TCP peer of `fd` closes (true) or the receive bound ends.
bool waitForClose(int fd) {
    char buffer[256];
    for (;;) {
        const auto n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n == 0 || (n < 0 && errno == ECONNRESET)) return true;
        if (n < 0) return false;
    }
}

const std::string healthRequest = "GET /health HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";

std::string statusLine(const std::string& answer) { return answer.substr(0, answer.find("\r\n")); }

class SandboxHardening : public ::testing::Test {
protected:
    void start(std::size_t keptRequests = 64) {
        Options options{dir, 0, true};
        options.keptRequests = keptRequests;
        start(options);
    }
    void SetUp() override { std::signal(SIGPIPE, SIG_IGN); }  // a write to a connection the sandbox dropped
    void start(Options options) {
        options.dataDirectory = dir;
        sandbox = std::make_unique<Sandbox>(options);
        sandbox->start();
    }
    // Waits (a bounded poll) until the sandbox holds `count` connections.
    bool openConnectionsFallTo(std::size_t count) {
        for (int i = 0; i < 2000 && sandbox->openConnections() > count; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return sandbox->openConnections() <= count;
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
        {"a transfer coding besides chunked", head + "Transfer-Encoding: gzip, chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n",
         "HTTP/1.1 501 Not Implemented"},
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

TEST_F(SandboxHardening, ARequestHeadOfExactlyTheLimitIsServedAndOneByteMoreIsNot) {
    start();
    const std::string start = "GET /health HTTP/1.1\r\nHost: x\r\nConnection: close\r\nX-Pad: ";
    const std::string end = "\r\n\r\n";
    const auto head = [&](std::size_t size) { return start + std::string(size - start.size() - end.size(), 'p') + end; };
    ASSERT_EQ(head(maxRequestHeaderBytes).size(), maxRequestHeaderBytes);
    EXPECT_EQ(statusLine(rawExchange(sandbox->port(), head(maxRequestHeaderBytes))), "HTTP/1.1 200 OK");
    EXPECT_EQ(statusLine(rawExchange(sandbox->port(), head(maxRequestHeaderBytes + 1))),
              "HTTP/1.1 431 Request Header Fields Too Large");
}

TEST_F(SandboxHardening, AcceptsAgainOnceAFloodPastTheDescriptorLimitHasGone) {
    start();
    // A limit a little above what the process holds now: the flood's own
    // sockets and the sandbox's accepted ones share it.
    long open = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++open;
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
    rlimit low = before;
    low.rlim_cur = static_cast<rlim_t>(open + 60);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    std::vector<int> flood;
    int error = 0;
    for (int i = 0; i < 400; ++i) {
        const int fd = connectTo(sandbox->port());
        if (fd < 0) {
            error = errno;
            break;
        }
        flood.push_back(fd);
    }
    // Give the sandbox's accepts time to hit the limit while the flood holds it.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // The limit comes back before the flood goes: the sandbox then meets the
    // closed connections (each a failed handshake) with descriptors to
    // spare, as a server does once a flood is over. (The sanitizers' runtime
    // needs a pipe to check an object's type the first time it sees it, and
    // reports a false type error when the process has no descriptor left.)
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &before), 0);
    for (int fd : flood) ::close(fd);
    ASSERT_EQ(error, EMFILE) << "the flood reached the limit after " << flood.size() << " connections";

    EXPECT_EQ(statusLine(rawExchange(sandbox->port(), healthRequest)), "HTTP/1.1 200 OK");
}

// Each slow client meets its own time-out: the other two stay long, so
// that only the one under test can drop it.
TEST_F(SandboxHardening, SlowClientsAreDroppedAtTheirTimeOut) {
    using std::chrono::milliseconds;
    const milliseconds shortBound{250}, longBound{std::chrono::minutes(5)};
    struct Case {
        const char* name;
        milliseconds handshake, head, idle;
        std::function<void(std::uint16_t port, bool& dropped)> client;
    };
    const Case cases[] = {
        {"a handshake that never starts", shortBound, longBound, longBound,
         [](std::uint16_t port, bool& dropped) {
             const int fd = connectTo(port);
             dropped = fd >= 0 && waitForClose(fd);
             if (fd >= 0) ::close(fd);
         }},
        {"a head sent a byte at a time", longBound, shortBound, longBound,
         [](std::uint16_t port, bool& dropped) {
             TlsConnection connection(port);
             ASSERT_TRUE(connection.connected());
             // Each byte comes well within the idle bound; the head as a
             // whole takes far longer than its own.
             const std::string head = "GET /health HTTP/1.1\r\nHost: x\r\n" + std::string(400, 'X');
             for (char c : head) {
                 if (connection.closedByPeer() || !connection.send(std::string(1, c))) {
                     dropped = true;
                     return;
                 }
                 std::this_thread::sleep_for(milliseconds(10));
             }
         }},
        {"a kept-alive connection left idle", longBound, longBound, shortBound,
         [](std::uint16_t port, bool& dropped) {
             TlsConnection connection(port);
             ASSERT_TRUE(connection.send("GET /health HTTP/1.1\r\nHost: x\r\n\r\n"));
             const auto answer = connection.receive("\r\n\r\n");
             ASSERT_EQ(statusLine(answer), "HTTP/1.1 200 OK");
             // Then nothing: the sandbox closes (the read returns what
             // remained of the reply, then the end).
             connection.receive();
             dropped = connection.closedByPeer();
         }},
    };
    for (const auto& c : cases) {
        Options options;
        options.handshakeTimeout = c.handshake;
        options.requestHeadTimeout = c.head;
        options.idleTimeout = c.idle;
        start(options);
        bool dropped = false;
        c.client(sandbox->port(), dropped);
        EXPECT_TRUE(dropped) << c.name;
        EXPECT_TRUE(openConnectionsFallTo(0)) << c.name << ": the sandbox still holds " << sandbox->openConnections();
        EXPECT_EQ(statusLine(rawExchange(sandbox->port(), healthRequest)), "HTTP/1.1 200 OK") << c.name;
        sandbox.reset();
    }
}

TEST_F(SandboxHardening, AFloodOfUnfinishedHandshakesIsCappedThenDropped) {
    Options options;
    options.maxConnections = 4;
    options.handshakeTimeout = std::chrono::milliseconds(400);
    start(options);
    // Connections that never send their TLS hello: the cap's four, and six
    // of the few past it that are answered.
    std::vector<int> flood;
    for (int i = 0; i < 10; ++i) {
        const int fd = connectTo(sandbox->port());
        ASSERT_GE(fd, 0);
        flood.push_back(fd);
    }
    for (int i = 0; i < 2000 && sandbox->acceptedConnections() < 10; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(sandbox->acceptedConnections(), 10u);
    // A request past the cap is answered, and refused.
    const auto refused = rawExchange(sandbox->port(), healthRequest);
    EXPECT_EQ(statusLine(refused), "HTTP/1.1 503 Service Unavailable");
    EXPECT_NE(refused.find("{\"code\":503,"), std::string::npos) << refused;

    // Far past the cap, connections are closed as they come.
    std::vector<int> beyond;
    for (int i = 0; i < 20; ++i) beyond.push_back(connectTo(sandbox->port()));
    for (int fd : beyond) {
        EXPECT_TRUE(fd >= 0 && waitForClose(fd));
        if (fd >= 0) ::close(fd);
    }

    // The handshake time-out drops the flood, and the sandbox serves again.
    for (int fd : flood) {
        EXPECT_TRUE(waitForClose(fd));
        ::close(fd);
    }
    EXPECT_TRUE(openConnectionsFallTo(0));
    EXPECT_EQ(statusLine(rawExchange(sandbox->port(), healthRequest)), "HTTP/1.1 200 OK");
}

namespace {

// A POST whose body never completes in time: its head, then one byte of
// the body every `gap` (plainly, or as 1-byte chunks of a chunked body),
// until the sandbox answers or closes. The answer's status line ("" when
// it closed without one).
std::string trickleBody(std::uint16_t port, bool chunked, std::chrono::milliseconds gap,
                        std::atomic<std::size_t>* headsSent = nullptr) {
    TlsConnection connection(port);
    if (!connection.connected()) return {};
    connection.send(std::string("POST /health HTTP/1.1\r\nHost: x\r\n") +
                    (chunked ? "Transfer-Encoding: chunked\r\n\r\n" : "Content-Length: 100000\r\n\r\n"));
    if (headsSent) ++*headsSent;
    // Until the sandbox answers (or closes): then what it said.
    for (int i = 0; i < 2000 && !connection.readable(); ++i) {
        if (!connection.send(chunked ? std::string("1\r\nx\r\n") : std::string("x"))) break;
        std::this_thread::sleep_for(gap);
    }
    return statusLine(connection.receive("\r\n"));
}

}  // namespace

// A body trickled a byte at a time meets its deadline (a grace, then a
// minimum rate): it is answered 408 and its connection freed, however the
// bytes come, while an upload that keeps moving at a fair rate is served.
TEST_F(SandboxHardening, ATrickledBodyIsCutWith408AndAMovingUploadIsNot) {
    Options options;
    options.requestBodyTimeout = std::chrono::milliseconds(300);
    options.minimumBodyRate = 1000;  // each byte earns a millisecond
    start(options);
    EXPECT_EQ(trickleBody(sandbox->port(), false, std::chrono::milliseconds(20)), "HTTP/1.1 408 Request Timeout");
    EXPECT_EQ(trickleBody(sandbox->port(), true, std::chrono::milliseconds(20)), "HTTP/1.1 408 Request Timeout");
    // Their connections are freed (after the few seconds a close lingers
    // for what the peer still sends).
    EXPECT_TRUE(openConnectionsFallTo(0));

    // 40 KiB in 1 KiB pieces, 20 ms apart: longer than the grace, far
    // faster than the minimum rate.
    TlsConnection upload(sandbox->port());
    ASSERT_TRUE(upload.connected());
    const std::size_t size = 40 * 1024;
    upload.send("POST /v3/nothing-here HTTP/1.1\r\nHost: x\r\nConnection: close\r\nContent-Length: " +
                std::to_string(size) + "\r\n\r\n");
    for (std::size_t sent = 0; sent < size; sent += 1024) {
        ASSERT_TRUE(upload.send(std::string(1024, 'u')));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(statusLine(upload.receive("\r\n")), "HTTP/1.1 404 Not Found");
}

// Clients that trickle their requests cannot keep the others out: at the
// cap, a new connection takes the place of the one that has waited longest
// for the rest of its request, so /health is answered throughout.
TEST_F(SandboxHardening, HealthIsAnsweredWhileTricklersHoldEveryConnection) {
    Options options;
    options.maxConnections = 4;
    options.requestBodyTimeout = std::chrono::seconds(30);
    start(options);
    std::vector<std::thread> tricklers;
    std::vector<std::string> endings(12);
    std::atomic<std::size_t> headsSent{0};
    // One after another, each past its handshake and its head before the
    // next connects: every one of them waits on its body.
    for (std::size_t i = 0; i < endings.size(); ++i) {
        tricklers.emplace_back([this, i, &endings, &headsSent] {
            endings[i] = trickleBody(sandbox->port(), i % 2 == 1, std::chrono::milliseconds(50), &headsSent);
        });
        // Until the sandbox waits on it (a bounded poll): on its head, or
        // on its body.
        for (int k = 0; k < 4000 && (headsSent.load() <= i || sandbox->waitingConnections() < std::min<std::size_t>(i + 1, 4));
             ++k) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(statusLine(rawExchange(sandbox->port(), healthRequest)), "HTTP/1.1 200 OK") << i;
    }
    // The tricklers made room for one another and for the health checks:
    // each was dropped unanswered, none was refused with 503 (those still
    // open go with the sandbox).
    sandbox.reset();
    for (auto& t : tricklers) t.join();
    for (const auto& ending : endings) EXPECT_NE(ending, "HTTP/1.1 503 Service Unavailable");
}

// Under a low descriptor limit the cap comes down with it, so that a flood
// meets 503 answers before accepts fail. The flood comes from a child
// process, whose sockets do not count against this one's limit.
TEST_F(SandboxHardening, TheConnectionCapFollowsTheDescriptorLimit) {
    Options options;
    options.maxConnections = 512;
    start(options);
    long open = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++open;
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
    if (before.rlim_cur != RLIM_INFINITY && before.rlim_cur > 1024) {
        EXPECT_EQ(sandbox->connectionCap(), 512u) << "under this process's own limit";
    }
    rlimit low = before;
    low.rlim_cur = static_cast<rlim_t>(open + 300);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    const std::size_t cap = sandbox->connectionCap();
    EXPECT_LT(cap, static_cast<std::size_t>(low.rlim_cur) - 64);
    EXPECT_GE(cap, 100u);
    // The child holds `cap` connections that never start their handshake.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ready[0]);
        const std::uint16_t port = sandbox->port();
        int made = 0;
        for (std::size_t i = 0; i < cap; ++i) made += connectTo(port) >= 0 ? 1 : 0;
        const char done = made == static_cast<int>(cap) ? 'y' : 'n';
        (void)::write(ready[1], &done, 1);
        ::pause();  // until killed
        ::_exit(0);
    }
    ::close(ready[1]);
    char done = 0;
    EXPECT_EQ(::read(ready[0], &done, 1), 1);
    ::close(ready[0]);
    EXPECT_EQ(done, 'y');
    for (int i = 0; i < 2000 && sandbox->openConnections() < cap; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const std::size_t held = sandbox->openConnections();
    const auto refused = statusLine(rawExchange(sandbox->port(), healthRequest));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &before), 0);
    EXPECT_EQ(held, cap);
    EXPECT_EQ(refused, "HTTP/1.1 503 Service Unavailable");
    EXPECT_TRUE(openConnectionsFallTo(0));
    EXPECT_EQ(statusLine(rawExchange(sandbox->port(), healthRequest)), "HTTP/1.1 200 OK");
}

// HTTP/1.1 as established servers speak it: 100 Continue before a body
// that waits for it (and 417 for an expectation it cannot meet), HEAD
// wherever GET is served, and an HTTP/1.0 client's keep-alive said back.
TEST_F(SandboxHardening, ItSpeaksHttp11AsEstablishedServersDo) {
    start();
    {
        TlsConnection upload(sandbox->port());
        ASSERT_TRUE(upload.connected());
        upload.send("POST /v3/nothing-here HTTP/1.1\r\nHost: x\r\nExpect: 100-continue\r\nContent-Length: 5\r\n"
                    "Connection: close\r\n\r\n");
        EXPECT_EQ(upload.receive("\r\n\r\n"), "HTTP/1.1 100 Continue\r\n\r\n");
        upload.send("hello");
        EXPECT_EQ(statusLine(upload.receive("\r\n")), "HTTP/1.1 404 Not Found");
    }
    EXPECT_EQ(statusLine(rawExchange(sandbox->port(), "POST /health HTTP/1.1\r\nHost: x\r\nExpect: teapot\r\n"
                                                      "Content-Length: 5\r\n\r\nhello")),
              "HTTP/1.1 417 Expectation Failed");

    const auto get = rawExchange(sandbox->port(), "GET /terms HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    const auto head = rawExchange(sandbox->port(), "HEAD /terms HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    ASSERT_EQ(statusLine(get), "HTTP/1.1 200 OK");
    EXPECT_EQ(statusLine(head), "HTTP/1.1 200 OK");
    const auto headerOf = [](const std::string& answer) { return answer.substr(0, answer.find("\r\n\r\n") + 4); };
    EXPECT_EQ(headerOf(head), headerOf(get)) << "the same fields, Content-Length among them";
    EXPECT_EQ(head.size(), headerOf(head).size()) << "no body";
    EXPECT_NE(head.find("Content-Length: " + std::to_string(get.size() - headerOf(get).size())), std::string::npos);
    // A route without GET: refused, its Allow naming what it takes.
    const auto refused = rawExchange(sandbox->port(), "HEAD /v3/activate/+12015550199 HTTP/1.1\r\nHost: x\r\n"
                                                      "Connection: close\r\n\r\n");
    EXPECT_EQ(statusLine(refused), "HTTP/1.1 405 Method Not Allowed");
    EXPECT_NE(refused.find("\r\nAllow: POST\r\n"), std::string::npos) << refused;
    const auto getOnly = rawExchange(sandbox->port(), "DELETE /terms HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    EXPECT_NE(getOnly.find("\r\nAllow: GET, HEAD\r\n"), std::string::npos) << getOnly;

    TlsConnection old(sandbox->port());
    ASSERT_TRUE(old.connected());
    old.send("GET /health HTTP/1.0\r\nConnection: keep-alive\r\n\r\n");
    const auto first = old.receive("}");
    EXPECT_EQ(statusLine(first), "HTTP/1.1 200 OK");
    EXPECT_NE(first.find("\r\nConnection: keep-alive\r\n"), std::string::npos) << first;
    old.send("GET /health HTTP/1.0\r\n\r\n");
    const auto second = old.receive();  // then closed, as HTTP/1.0 without keep-alive has it
    EXPECT_EQ(statusLine(second), "HTTP/1.1 200 OK");
    EXPECT_EQ(second.find("keep-alive"), std::string::npos);
}

// TLS 1.2 offers only authenticated encryption with forward secrecy.
TEST_F(SandboxHardening, Tls12OffersOnlyAeadSuitesWithForwardSecrecy) {
    start();
    const auto handshake = [this](const char* ciphers) {
        SSL_CTX* context = SSL_CTX_new(TLS_client_method());
        SSL_CTX_set_max_proto_version(context, TLS1_2_VERSION);
        SSL_CTX_set_cipher_list(context, ciphers);
        const int fd = connectTo(sandbox->port());
        SSL* ssl = SSL_new(context);
        SSL_set_fd(ssl, fd);
        const bool done = SSL_connect(ssl) == 1;
        SSL_free(ssl);
        ::close(fd);
        SSL_CTX_free(context);
        return done;
    };
    for (const char* weak : {"ECDHE-ECDSA-AES128-SHA", "ECDHE-RSA-AES128-SHA", "ECDHE-ECDSA-AES256-SHA384",
                             "AES128-GCM-SHA256", "AES256-SHA", "ECDHE-RSA-AES128-SHA256"}) {
        EXPECT_FALSE(handshake(weak)) << weak;
    }
    EXPECT_TRUE(handshake("ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-RSA-AES128-GCM-SHA256"));
    EXPECT_TRUE(handshake("ECDHE-ECDSA-CHACHA20-POLY1305:ECDHE-RSA-CHACHA20-POLY1305"));
}
