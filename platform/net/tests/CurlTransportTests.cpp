#include <gtest/gtest.h>

#include <fmt/core.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>
#include <vector>

#include "platform/concurrency/GlobalExecutor.hpp"
#include "platform/concurrency/ManualClock.hpp"
#include "platform/concurrency/Runtime.hpp"
#include "platform/core/ResetHooks.hpp"
#include "platform/net/HttpTransport.hpp"
#include "platform/net/URLSession.hpp"
#include "platform/testing/World.hpp"
#include "sandbox/testing/TrustedSandbox.hpp"

using namespace platform;
using namespace platform::net;

namespace {

struct Reply {
    std::optional<Data> data;
    std::optional<HTTPURLResponse> response;
    std::optional<Error> error;
};

Reply fetch(URLRequest request) {
    std::promise<Reply> promise;
    auto future = promise.get_future();
    URLSession::shared()
        ->dataTask(std::move(request),
                   [&promise](std::optional<Data> d, std::optional<HTTPURLResponse> r, std::optional<Error> e) {
                       promise.set_value(Reply{std::move(d), std::move(r), std::move(e)});
                   })
        ->resume();
    // A bound on a real transfer, not a timing assertion.
    if (future.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        ADD_FAILURE() << "no reply from the sandbox";
        return {};
    }
    return future.get();
}

class CurlAgainstSandbox : public ::testing::Test {
protected:
    void SetUp() override {
        sandbox.start(world);
        sandbox->router().add("*", "/echo", [](const quorvo::sandbox::Request& r, quorvo::sandbox::Sandbox&) {
            return quorvo::sandbox::Response::text(
                200, r.method + " " + r.header("X-Token").value_or("-") + " " + r.body);
        });
    }
    test::World world{test::World::Mode::threaded};
    quorvo::sandbox::test::TrustedSandbox sandbox;
};

}  // namespace

TEST_F(CurlAgainstSandbox, SendsTheMethodTokenHeadersAndBodyAsGiven) {
    setTrustedCAFile(sandbox->caFile());
    URLRequest request(URL::make(sandbox->baseURL() + "/echo"));
    request.setHTTPMethod("post");
    request.setValue("abc", "X-Token");
    request.setHTTPBody(Data::fromString("payload"));
    auto reply = fetch(request);
    ASSERT_FALSE(reply.error) << reply.error->debugDescription();
    EXPECT_EQ(reply.response->statusCode(), 200);
    EXPECT_EQ(reply.data->view(), "post abc payload");
    EXPECT_EQ(sandbox->receivedRequests().back().method, "post");
}

// Transfers one after another reuse one easy handle: each goes out with its
// own method, fields and body and nothing of the one before, and a change of
// the trusted CA file reaches the next one.
TEST_F(CurlAgainstSandbox, EachTransferOnAKeptHandleSendsOnlyItsOwnRequest) {
    sandbox->router().add("*", "/fields", [](const quorvo::sandbox::Request& r, quorvo::sandbox::Sandbox&) {
        return quorvo::sandbox::Response::text(200, r.method + " " + r.header("X-Token").value_or("-") + " " +
                                                        r.header("Content-Type").value_or("-") + " " + r.body);
    });
    setTrustedCAFile(sandbox->caFile());
    struct Step {
        std::string method;
        std::optional<std::string> token, type, body;
        std::string expected;  // what the sandbox saw
    };
    const std::vector<Step> steps = {
        {"POST", "a", "application/json", "{}", "POST a application/json {}"},
        {"GET", std::nullopt, std::nullopt, std::nullopt, "GET - - "},
        {"PUT", "b", std::nullopt, "x=1", "PUT b application/x-www-form-urlencoded x=1"},
        {"GET", "b", std::nullopt, std::nullopt, "GET b - "},
        {"HEAD", "b", std::nullopt, std::nullopt, "HEAD b - "},
        {"GET", "b", std::nullopt, std::nullopt, "GET b - "},
        {"DELETE", "c", "text/plain", "z", "DELETE c text/plain z"},
        {"GET", "c", std::nullopt, std::nullopt, "GET c - "},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.expected);
        URLRequest request(URL::make(sandbox->baseURL() + "/fields"));
        request.setHTTPMethod(step.method);
        if (step.token) request.setValue(*step.token, "X-Token");
        if (step.type) request.setValue(*step.type, "Content-Type");
        if (step.body) request.setHTTPBody(Data::fromString(*step.body));
        auto reply = fetch(request);
        ASSERT_FALSE(reply.error) << reply.error->debugDescription();
        EXPECT_EQ(reply.response->statusCode(), 200);
        const auto seen = sandbox->receivedRequests().back();
        EXPECT_EQ(seen.method + " " + seen.header("X-Token").value_or("-") + " " +
                      seen.header("Content-Type").value_or("-") + " " + seen.body,
                  step.expected);
        EXPECT_EQ(reply.data->view(), step.method == "HEAD" ? "" : step.expected);
    }
    EXPECT_EQ(sandbox->acceptedConnections(), 1u);

    setTrustedCAFile(std::nullopt);  // the system bundle does not know the sandbox CA
    auto untrusted = fetch(URLRequest(URL::make(sandbox->baseURL() + "/fields")));
    ASSERT_TRUE(untrusted.error);
    EXPECT_TRUE(untrusted.error->code() == URLErrorCode::serverCertificateUntrusted ||
                untrusted.error->code() == URLErrorCode::secureConnectionFailed);
    setTrustedCAFile(sandbox->caFile());
    auto trusted = fetch(URLRequest(URL::make(sandbox->baseURL() + "/fields")));
    ASSERT_FALSE(trusted.error) << trusted.error->debugDescription();
    EXPECT_EQ(trusted.data->view(), "GET - - ");
}

// Five backends (the app talks to about as many), visited in turn three
// times: each keeps the one connection it accepted first.
TEST_F(CurlAgainstSandbox, ConnectionsStayOpenAcrossRequestsToSeveralHosts) {
    std::vector<std::unique_ptr<quorvo::sandbox::Sandbox>> others;
    for (int i = 0; i < 4; ++i) {
        // The same local CA, so that one trusted file covers them all.
        const auto directory = world.containerRoot().parent_path() / ("sandbox-" + std::to_string(i));
        std::filesystem::create_directories(directory / "tls");
        for (const char* file : {"ca.pem", "ca.key", "server.pem", "server.key"}) {
            std::filesystem::copy_file(sandbox->options().dataDirectory / "tls" / file, directory / "tls" / file);
        }
        others.push_back(std::make_unique<quorvo::sandbox::Sandbox>(quorvo::sandbox::Options{directory, 0, true}));
        others.back()->start();
    }
    std::vector<quorvo::sandbox::Sandbox*> hosts{&*sandbox};
    for (auto& other : others) hosts.push_back(other.get());
    setTrustedCAFile(sandbox->caFile());
    for (int round = 0; round < 3; ++round) {
        for (auto* host : hosts) {
            auto reply = fetch(URLRequest(URL::make(host->baseURL() + "/health")));
            ASSERT_FALSE(reply.error) << reply.error->debugDescription();
            EXPECT_EQ(reply.response->statusCode(), 200);
        }
    }
    for (auto* host : hosts) EXPECT_EQ(host->acceptedConnections(), 1u) << host->baseURL();
}

TEST_F(CurlAgainstSandbox, AnUntrustedCertificateFailsAndNothingIsSkipped) {
    setTrustedCAFile(std::nullopt);  // the system bundle does not know the sandbox CA
    auto reply = fetch(URLRequest(URL::make(sandbox->baseURL() + "/health")));
    ASSERT_TRUE(reply.error);
    EXPECT_EQ(reply.error->domain(), NSURLErrorDomain);
    EXPECT_TRUE(reply.error->code() == URLErrorCode::serverCertificateUntrusted ||
                reply.error->code() == URLErrorCode::secureConnectionFailed);

    auto refused = fetch(URLRequest(URL::make("https://127.0.0.1:1/health")));
    ASSERT_TRUE(refused.error);
    EXPECT_EQ(refused.error->code(), URLErrorCode::cannotConnectToHost);
}

// The sandbox's certificate names 127.0.0.1 and localhost: reached under an
// address it does not name (the same loopback host as an IPv4-mapped IPv6
// address), it is refused although its CA is trusted.
TEST_F(CurlAgainstSandbox, ATrustedCertificateForAnotherHostNameIsRefused) {
    setTrustedCAFile(sandbox->caFile());
    ASSERT_FALSE(fetch(URLRequest(URL::make(sandbox->baseURL() + "/health"))).error);
    const auto other = fmt::format("https://[::ffff:127.0.0.1]:{}/health", sandbox->port());
    auto reply = fetch(URLRequest(URL::make(other)));
    ASSERT_TRUE(reply.error);
    EXPECT_TRUE(reply.error->code() == URLErrorCode::serverCertificateUntrusted ||
                reply.error->code() == URLErrorCode::secureConnectionFailed)
        << reply.error->debugDescription();
    EXPECT_EQ(sandbox->receivedRequests().size(), 1u);
}

namespace {

// A server certificate that names 127.0.0.1 only as its subject's common
// name (no subjectAltName), signed by the CA in `tls` and written there as
// the sandbox's own.
void writeServerCertificateWithoutAltNames(const std::filesystem::path& tls) {
    const auto open = [](const std::filesystem::path& path, const char* mode) {
        return std::unique_ptr<FILE, int (*)(FILE*)>(std::fopen(path.c_str(), mode), std::fclose);
    };
    EVP_PKEY* caKey = PEM_read_PrivateKey(open(tls / "ca.key", "rb").get(), nullptr, nullptr, nullptr);
    X509* ca = PEM_read_X509(open(tls / "ca.pem", "rb").get(), nullptr, nullptr, nullptr);
    ASSERT_TRUE(caKey && ca);
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* certificate = X509_new();
    X509_set_version(certificate, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), 4242);
    X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate), 3600);
    X509_set_pubkey(certificate, key);
    X509_NAME_add_entry_by_txt(X509_get_subject_name(certificate), "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    X509_set_issuer_name(certificate, X509_get_subject_name(ca));
    ASSERT_GT(X509_sign(certificate, caKey, EVP_sha256()), 0);
    EXPECT_EQ(PEM_write_X509(open(tls / "server.pem", "wb").get(), certificate), 1);
    EXPECT_EQ(PEM_write_PrivateKey(open(tls / "server.key", "wb").get(), key, nullptr, nullptr, 0, nullptr, nullptr), 1);
    X509_free(certificate);
    EVP_PKEY_free(key);
    X509_free(ca);
    EVP_PKEY_free(caKey);
}

}  // namespace

// A certificate from the trusted CA whose common name is the host, but that
// has no subjectAltName, is refused: the name must be there.
TEST_F(CurlAgainstSandbox, ACertificateNamingTheHostOnlyInItsCommonNameIsRefused) {
    const auto directory = world.containerRoot().parent_path() / "sandbox-common-name";
    std::filesystem::create_directories(directory / "tls");
    for (const char* file : {"ca.pem", "ca.key"}) {
        std::filesystem::copy_file(sandbox->options().dataDirectory / "tls" / file, directory / "tls" / file);
    }
    writeServerCertificateWithoutAltNames(directory / "tls");
    quorvo::sandbox::Sandbox commonNameOnly(quorvo::sandbox::Options{directory, 0, true});
    commonNameOnly.start();
    setTrustedCAFile(sandbox->caFile());
    ASSERT_FALSE(fetch(URLRequest(URL::make(sandbox->baseURL() + "/health"))).error);
    auto reply = fetch(URLRequest(URL::make(commonNameOnly.baseURL() + "/health")));
    ASSERT_TRUE(reply.error);
    EXPECT_EQ(reply.error->code(), URLErrorCode::serverCertificateUntrusted) << reply.error->debugDescription();
    EXPECT_TRUE(commonNameOnly.receivedRequests().empty());
}

// Web pages and links reach the network through here: a local file or
// another app's scheme is never opened.
TEST_F(CurlAgainstSandbox, SchemesOtherThanHttpAreRefusedBeforeAnyTransfer) {
    for (const char* url : {"file:///etc/passwd", "tel:+15555550100", "ftp://127.0.0.1/x", "quorvo://record"}) {
        auto reply = fetch(URLRequest(URL::make(url)));
        ASSERT_TRUE(reply.error) << url;
        EXPECT_EQ(reply.error->code(), URLErrorCode::unsupportedURL) << url;
    }
    // Plain http is refused as the phone's transport security does, before
    // anything is sent (the sandbox would answer on its port).
    auto plain = sandbox->baseURL();
    plain.replace(0, std::string_view("https").size(), "http");
    auto reply = fetch(URLRequest(URL::make(plain + "/echo")));
    ASSERT_TRUE(reply.error);
    EXPECT_EQ(reply.error->code(), URLErrorCode::appTransportSecurityRequiresSecureConnection);
    EXPECT_TRUE(sandbox->receivedRequests().empty());
}

// The unit tests' main keeps them off the outside network: another host fails
// at once as offline, before any name lookup; this machine stays reachable.
TEST_F(CurlAgainstSandbox, UnitTestsReachOnlyThisMachine) {
    auto reply = fetch(URLRequest(URL::make("https://backend.example.com/v1/session")));
    ASSERT_TRUE(reply.error);
    EXPECT_EQ(reply.error->code(), URLErrorCode::notConnectedToInternet);
    setTrustedCAFile(sandbox->caFile());
    auto local = sandbox->baseURL();
    local.replace(local.find("127.0.0.1"), std::string_view("127.0.0.1").size(), "localhost");
    EXPECT_FALSE(fetch(URLRequest(URL::make(local + "/echo"))).error);
}

TEST_F(CurlAgainstSandbox, HeaderFieldsWithLineBreaksOrNULAreRefusedBeforeSending) {
    using namespace std::string_literals;
    setTrustedCAFile(sandbox->caFile());
    for (const std::string& value : {"a\r\nX-Injected: 1"s, "a\nX-Injected: 1"s, "a\rX-Injected: 1"s, "a\0X-Injected"s}) {
        URLRequest request(URL::make(sandbox->baseURL() + "/echo"));
        request.setValue(value, "X-Token");
        auto reply = fetch(request);
        ASSERT_TRUE(reply.error);
        EXPECT_EQ(reply.error->code(), URLErrorCode::badURL);
    }
    URLRequest badName(URL::make(sandbox->baseURL() + "/echo"));
    badName.setValue("1", "X-Token\r\nX-Injected");
    EXPECT_TRUE(fetch(badName).error);
    EXPECT_TRUE(sandbox->receivedRequests().empty());
}

// Transfers are started on the caller's thread and finished on the network
// thread: several threads at once, a host name that goes through the
// resolver, and a transfer cancelled while its reply is on the way.
TEST_F(CurlAgainstSandbox, TransfersFromSeveralThreadsAndCancelledOnesEachEndOnce) {
    setTrustedCAFile(sandbox->caFile());
    // The slow reply is held back until the transfer has been cancelled, so
    // that it is still on the way however the threads are scheduled.
    std::promise<void> slowStarted, slowCancelled;
    std::shared_future<void> cancelled = slowCancelled.get_future().share();
    sandbox->router().add("GET", "/slow", [&slowStarted, cancelled](const quorvo::sandbox::Request&,
                                                                    quorvo::sandbox::Sandbox&) {
        slowStarted.set_value();
        cancelled.wait_for(std::chrono::seconds(20));
        return quorvo::sandbox::Response::text(200, "late");
    });
    auto transport = makeCurlTransport();
    auto startOne = [&](std::string url, std::promise<TransportResult>& promise, std::atomic<int>& calls) {
        TransportRequest request;
        request.request = URLRequest(URL::make(url));
        return transport->start(std::move(request), [&promise, &calls](TransportResult result) {
            if (++calls == 1) promise.set_value(std::move(result));
        });
    };

    // Cancelled while the server works on its reply.
    std::promise<TransportResult> slowPromise;
    std::atomic<int> slowCalls{0};
    auto slow = startOne(sandbox->baseURL() + "/slow", slowPromise, slowCalls);
    ASSERT_EQ(slowStarted.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
    slow->cancel();
    slowCancelled.set_value();

    // These queue behind the slow reply on the single-threaded server.
    constexpr int kThreads = 4, kEach = 5;
    std::vector<std::thread> threads;
    std::atomic<int> succeeded{0};
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            for (int j = 0; j < kEach; ++j) {
                std::promise<TransportResult> promise;
                std::atomic<int> calls{0};
                const std::string host = (i + j) % 2 ? "localhost" : "127.0.0.1";
                startOne(fmt::format("https://{}:{}/echo", host, sandbox->port()), promise, calls);
                auto future = promise.get_future();
                if (future.wait_for(std::chrono::seconds(20)) != std::future_status::ready) return;
                auto result = future.get();
                if (!result.error && result.response->statusCode() == 200 && result.body.view() == "GET - ") ++succeeded;
                EXPECT_EQ(calls, 1);
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(succeeded, kThreads * kEach);
    transport.reset();
    EXPECT_EQ(slowCalls, 0);
}

// A new transport opens libcurl on its network thread: transfers started
// meanwhile wait there and each ends once, one cancelled while waiting never
// does, a refused one is still refused on the caller's thread inside start(),
// and a transport that goes while they wait takes them along.
TEST_F(CurlAgainstSandbox, TransfersStartedBeforeLibcurlIsOpenEachEndOnce) {
    setTrustedCAFile(sandbox->caFile());
    auto request = [](const std::string& url) {
        TransportRequest r;
        r.request = URLRequest(URL::make(url));
        return r;
    };
    auto transport = makeCurlTransport();
    constexpr int kFirst = 6;
    std::promise<void> allDone;
    std::atomic<int> calls{0}, succeeded{0}, cancelledCalls{0};
    for (int i = 0; i < kFirst; ++i) {
        transport->start(request(sandbox->baseURL() + "/echo"), [&](TransportResult result) {
            if (!result.error && result.response->statusCode() == 200) ++succeeded;
            if (++calls == kFirst) allDone.set_value();
        });
        if (i == 1) {
            transport->start(request(sandbox->baseURL() + "/echo"), [&](TransportResult) { ++cancelledCalls; })
                ->cancel();
        }
    }
    bool refusedInside = false;
    transport->start(request("ftp://127.0.0.1/x"), [&](TransportResult result) {
        refusedInside = result.error && result.error->code() == URLErrorCode::unsupportedURL;
    });
    EXPECT_TRUE(refusedInside);
    ASSERT_EQ(allDone.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_EQ(succeeded, kFirst);
    transport.reset();
    EXPECT_EQ(calls, kFirst);
    EXPECT_EQ(cancelledCalls, 0);

    std::atomic<int> lateCalls{0};
    auto going = makeCurlTransport();
    going->start(request(sandbox->baseURL() + "/echo"), [&](TransportResult) { ++lateCalls; });
    going.reset();
    EXPECT_LE(lateCalls, 1);
}

// A CA file still being written when the first transfers start: they wait
// for it (the wait is asked for once) and are trusted; a wait that fails
// leaves the file unwritten and the handshakes untrusted, nothing worse.
TEST_F(CurlAgainstSandbox, TransfersWaitForACAFileStillBeingWritten) {
    const auto late = world.containerRoot().parent_path() / "late-ca.pem";
    for (const bool written : {true, false}) {
        std::filesystem::remove(late);
        std::atomic<int> waits{0};
        setTrustedCAFile(late, [&, written] {
            ++waits;
            if (!written) throw std::runtime_error("the CA could not be made");
            std::filesystem::copy_file(sandbox->caFile(), late);
        });
        auto transport = makeCurlTransport();
        constexpr int kTransfers = 3;
        std::promise<void> allDone;
        std::atomic<int> calls{0}, succeeded{0}, untrusted{0};
        for (int i = 0; i < kTransfers; ++i) {
            TransportRequest r;
            r.request = URLRequest(URL::make(sandbox->baseURL() + "/echo"));
            transport->start(std::move(r), [&](TransportResult result) {
                if (!result.error && result.response->statusCode() == 200) ++succeeded;
                if (result.error) ++untrusted;
                if (++calls == kTransfers) allDone.set_value();
            });
        }
        ASSERT_EQ(allDone.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
        EXPECT_EQ(waits, 1);
        EXPECT_EQ(succeeded, written ? kTransfers : 0);
        EXPECT_EQ(untrusted, written ? 0 : kTransfers);
        EXPECT_EQ(trustedCAFile(), late);
    }
    setTrustedCAFile(sandbox->caFile());
}

// Back-to-back requests on loopback: a reply often arrives while curl is
// still sending on the caller's thread. Wherever it was read, each
// completion runs once, in the pool's context and off the caller's thread.
TEST_F(CurlAgainstSandbox, BackToBackRequestsCompleteOnceOnThePoolOffTheCallersThread) {
    setTrustedCAFile(sandbox->caFile());
    const URLRequest request(URL::make(sandbox->baseURL() + "/health"));
    const auto caller = std::this_thread::get_id();
    for (int i = 0; i < 100; ++i) {
        std::promise<void> done;
        std::atomic<int> calls{0};
        std::atomic<bool> onPool{false}, offCaller{false}, ok{false};
        URLSession::shared()
            ->dataTask(request,
                       [&](std::optional<Data>, std::optional<HTTPURLResponse> r, std::optional<Error>) {
                           onPool = GlobalExecutor::shared().isCurrent();
                           offCaller = std::this_thread::get_id() != caller;
                           ok = r && r->statusCode() == 200;
                           if (++calls == 1) done.set_value();
                       })
            ->resume();
        ASSERT_EQ(done.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready) << i;
        EXPECT_TRUE(ok && onPool && offCaller) << i;
        EXPECT_EQ(calls, 1) << i;
    }
    EXPECT_EQ(sandbox->acceptedConnections(), 1u);
}

TEST(CurlInDeterministicWorld, SettleWaitsForTheNetworkThreadToPostItsResult) {
    test::World world;
    quorvo::sandbox::Sandbox sandbox(quorvo::sandbox::Options{world.containerRoot().parent_path() / "sb", 0, true});
    sandbox.start();
    setTrustedCAFile(sandbox.caFile());
    std::optional<int> status;
    URLSession::shared()
        ->dataTask(URLRequest(URL::make(sandbox.baseURL() + "/health")),
                   [&](std::optional<Data>, std::optional<HTTPURLResponse> r, std::optional<Error>) {
                       status = r ? r->statusCode() : -1;
                   })
        ->resume();
    world.runUntilIdle();
    EXPECT_EQ(status, 200);
    EXPECT_EQ(Runtime::externalWorkCount(), 0u);
    setTrustedCAFile(std::nullopt);
}

// A transport that, like the curl transport, waits for its thread when it
// goes, while that thread finishes a transfer and reads the interceptors.
class JoiningTransport : public HttpTransport {
public:
    ~JoiningTransport() override {
        std::thread([] { (void)interceptors(); }).join();
    }
    std::shared_ptr<TransportCall> start(TransportRequest, TransportCompletion) override { return nullptr; }
};

TEST(TransportRegistry, ATransportIsReleasedOutsideTheRegistryLock) {
    test::World world;
    setTransport(std::make_shared<JoiningTransport>());
    setTransport(std::make_shared<JoiningTransport>());  // replacing one releases it
    runResetHooks();                                     // and so does the world's reset
    EXPECT_TRUE(interceptors().empty());
}

// ---- time-outs and broken replies -------------------------------------------

namespace {

// A reply large enough to leave in several pieces, which the sandbox's
// fault settings break ("fault.<path>").
constexpr std::size_t kBlobSize = 256 * 1024;

URLRequest timedRequest(const std::string& url, double timeout) {
    return URLRequest(URL::make(url), URLRequest::CachePolicy::useProtocolCachePolicy, timeout);
}

// A reply of `size` bytes that comes in `slices` pieces, each after `pause`.
void servePaced(quorvo::sandbox::Sandbox& sandbox, test::World& world, const std::string& path, std::size_t size,
                int slices, std::chrono::milliseconds pause) {
    const auto file = world.containerRoot().parent_path() / ("paced" + std::to_string(size) + ".bin");
    std::ofstream(file, std::ios::binary) << std::string(size, 'p');
    sandbox.router().add("GET", path, [=](const quorvo::sandbox::Request&, quorvo::sandbox::Sandbox&) {
        quorvo::sandbox::FileBody body{file, 0, size};
        body.slices = slices;
        body.pause = pause;
        return quorvo::sandbox::Response::fromFile(200, "application/octet-stream", std::move(body));
    });
}

class CurlAgainstTroubledSandbox : public CurlAgainstSandbox {
protected:
    void SetUp() override {
        CurlAgainstSandbox::SetUp();
        sandbox->router().add("GET", "/blob", [](const quorvo::sandbox::Request&, quorvo::sandbox::Sandbox&) {
            return quorvo::sandbox::Response::bytes(200, "application/octet-stream", std::string(kBlobSize, 'q'));
        });
        setTrustedCAFile(sandbox->caFile());
    }
    std::string blob() const { return sandbox->baseURL() + "/blob"; }
};

// A listening socket on loopback that never accepts: the kernel completes
// the TCP handshake, and the TLS handshake then waits for ever.
class NeverAcceptingServer {
public:
    NeverAcceptingServer() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(fd_, 8) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
            ADD_FAILURE() << "no listening socket";
        }
        port_ = ntohs(address.sin_port);
    }
    ~NeverAcceptingServer() { ::close(fd_); }
    std::string url() const { return fmt::format("https://127.0.0.1:{}/health", port_); }

private:
    int fd_ = -1;
    int port_ = 0;
};

}  // namespace

// A server that answers the head and then nothing, one that stops half way
// through the body, and one that never accepts: each transfer fails with
// the platform's time-out once nothing has come for the request's time-out,
// in real time (the clock of the test never moves).
TEST_F(CurlAgainstTroubledSandbox, AStalledTransferFailsWithTheTimeOutError) {
    for (const char* fault : {"stall_after_head", "stall_mid_body"}) {
        sandbox->setSetting("fault./blob", fault);
        auto reply = fetch(timedRequest(blob(), 0.5));
        ASSERT_TRUE(reply.error) << fault;
        EXPECT_EQ(reply.error->domain(), NSURLErrorDomain) << fault;
        EXPECT_EQ(reply.error->code(), URLErrorCode::timedOut) << fault;
        EXPECT_EQ(reply.error->localizedDescription(), "The request timed out.") << fault;
    }
    NeverAcceptingServer silent;
    auto reply = fetch(timedRequest(silent.url(), 0.5));
    ASSERT_TRUE(reply.error);
    EXPECT_EQ(reply.error->code(), URLErrorCode::timedOut) << reply.error->debugDescription();

    // The backend answers again: so does the transport.
    sandbox->setSetting("fault./blob", "");
    reply = fetch(timedRequest(blob(), 0.5));
    ASSERT_FALSE(reply.error) << reply.error->debugDescription();
    EXPECT_EQ(reply.data->size(), kBlobSize);
}

// A request that goes out on an open connection while the network thread
// waits with nothing to time, and then meets silence: no byte wakes that
// thread, and its deadline still comes (starting the transfer set its alarm).
TEST_F(CurlAgainstTroubledSandbox, ARequestMetBySilenceTimesOutAfterAnIdleWait) {
    std::promise<void> answer;
    auto answered = answer.get_future().share();
    sandbox->router().add("GET", "/silent", [answered](const quorvo::sandbox::Request&, quorvo::sandbox::Sandbox&) {
        answered.wait();
        return quorvo::sandbox::Response::text(200, "late");
    });
    auto first = fetch(timedRequest(blob(), 0.5));
    ASSERT_FALSE(first.error) << first.error->debugDescription();
    auto reply = fetch(timedRequest(sandbox->baseURL() + "/silent", 0.5));
    answer.set_value();
    ASSERT_TRUE(reply.error);
    EXPECT_EQ(reply.error->code(), URLErrorCode::timedOut) << reply.error->debugDescription();
    auto after = fetch(timedRequest(blob(), 5));
    ASSERT_FALSE(after.error) << after.error->debugDescription();
    EXPECT_EQ(after.data->size(), kBlobSize);
}

// The time-out counts from the last byte: a body that trickles in for
// several times the time-out, a piece every tenth of it, arrives whole, and
// so does a download into a file.
TEST_F(CurlAgainstTroubledSandbox, ASlowTransferThatKeepsMovingIsNotCut) {
    servePaced(*sandbox, world, "/trickle", 2000, 20, std::chrono::milliseconds(50));
    auto reply = fetch(timedRequest(sandbox->baseURL() + "/trickle", 0.5));
    ASSERT_FALSE(reply.error) << reply.error->debugDescription();
    EXPECT_EQ(reply.data->size(), 2000u);

    std::promise<std::optional<Error>> done;
    auto transport = makeCurlTransport();
    TransportRequest download;
    download.request = timedRequest(sandbox->baseURL() + "/trickle", 0.5);
    download.downloadTo = world.containerRoot().parent_path() / "trickle.copy";
    transport->start(std::move(download), [&done](TransportResult result) { done.set_value(result.error); });
    auto future = done.get_future();
    ASSERT_EQ(future.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    auto error = future.get();
    EXPECT_FALSE(error) << error->debugDescription();
    EXPECT_EQ(std::filesystem::file_size(world.containerRoot().parent_path() / "trickle.copy"), 2000u);
}

// A connection that closes or is reset after the head, a body shorter than
// its Content-Length, a chunked body cut before its last chunk, a TLS
// handshake cut: each is an error of the connection, never a reply (the
// partial body is not handed on as the body).
TEST_F(CurlAgainstTroubledSandbox, BrokenRepliesFailAsConnectionErrors) {
    for (const char* fault : {"close_after_head", "reset_after_head", "short_body", "truncated_chunked", "handshake_cut"}) {
        sandbox->setSetting("fault./blob", fault);
        auto reply = fetch(timedRequest(blob(), 5));
        ASSERT_TRUE(reply.error) << fault;
        EXPECT_FALSE(reply.data) << fault;
        EXPECT_TRUE(reply.error->code() == URLErrorCode::networkConnectionLost ||
                    reply.error->code() == URLErrorCode::secureConnectionFailed)
            << fault << ": " << reply.error->debugDescription();
        if (std::string_view(fault) != "handshake_cut") {
            EXPECT_EQ(reply.error->code(), URLErrorCode::networkConnectionLost) << fault;
        }
        sandbox->setSetting("fault./blob", "");  // and a cut still due with it
        reply = fetch(timedRequest(blob(), 5));
        ASSERT_FALSE(reply.error) << fault << ": " << reply.error->debugDescription();
        EXPECT_EQ(reply.data->size(), kBlobSize) << fault;
    }
}

namespace {

// The watchdog of the test's waits, put back at the end.
class ScopedWatchdog {
public:
    explicit ScopedWatchdog(std::chrono::milliseconds limit) : previous_(Runtime::watchdog()) {
        Runtime::setWatchdog(limit);
    }
    ~ScopedWatchdog() { Runtime::setWatchdog(previous_); }

private:
    std::chrono::milliseconds previous_;
};

}  // namespace

// The host's way of waiting: the clock stands while the test's thread waits
// for the network. A transfer that ends by its own time-out, and a slow one
// that keeps moving, each take longer than the watchdog: the wait holds on
// for them instead of calling the work stuck.
TEST(CurlInDeterministicWorld, AWaitOutlastsTheWatchdogForATransferThatEndsByItself) {
    test::World world;
    quorvo::sandbox::test::TrustedSandbox sandbox(world);
    sandbox->router().add("GET", "/blob", [](const quorvo::sandbox::Request&, quorvo::sandbox::Sandbox&) {
        return quorvo::sandbox::Response::bytes(200, "application/octet-stream", std::string(kBlobSize, 'q'));
    });
    servePaced(*sandbox, world, "/slow", 1000, 10, std::chrono::milliseconds(60));
    sandbox->setSetting("fault./blob", "stall_after_head");
    ScopedWatchdog watchdog(std::chrono::milliseconds(100));
    std::optional<long> stalled;
    std::optional<std::size_t> slow;
    const auto start = world.clock().now();
    URLSession::shared()
        ->dataTask(timedRequest(sandbox->baseURL() + "/blob", 0.4),
                   [&](std::optional<Data>, std::optional<HTTPURLResponse>, std::optional<Error> e) {
                       stalled = e ? e->code() : 0;
                   })
        ->resume();
    URLSession::shared()
        ->dataTask(timedRequest(sandbox->baseURL() + "/slow", 0.4),
                   [&](std::optional<Data> d, std::optional<HTTPURLResponse>, std::optional<Error>) {
                       slow = d ? d->size() : 0;
                   })
        ->resume();
    world.runUntilIdle();
    EXPECT_EQ(stalled, URLErrorCode::timedOut);
    EXPECT_EQ(slow, 1000u);
    EXPECT_EQ(world.clock().now(), start);
    EXPECT_EQ(Runtime::externalWorkCount(), 0u);
}
