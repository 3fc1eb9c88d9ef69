// The audio file downloader: the request it builds, progress fractions,
// success, HTTP failures, time-out and cancellation over the in-process
// transport; then real files from the sandbox over HTTPS, through the
// downloader and through the store.
#include <gtest/gtest.h>

#include <thread>

#include "QuorvoRecordings/AudioFileDownloader.hpp"
#include "RecordingsTestSupport.hpp"
#include "sandbox/Sandbox.hpp"
#include "sandbox/testing/AppApiAccounts.hpp"
#include "sandbox/testing/RecordedCalls.hpp"
#include "sandbox/testing/TrustedSandbox.hpp"

namespace quorvo::recordings::test {
namespace {

using namespace std::chrono_literals;

/// What a downloader reported.
struct Reported {
    std::vector<std::optional<double>> progress;
    std::optional<std::string> file;  // the temporary file's contents
    std::optional<platform::Error> failure;
    bool timedOut = false;
    int cancelled = 0;

    void attach(AudioFileDownloader& downloader) {
        downloader.handlerOnProgress = [this](std::optional<double> p) { progress.push_back(p); };
        downloader.handlerOnSuccess = [this](const platform::URL& url) {
            std::ifstream in(url.path(), std::ios::binary);
            file = std::string(std::istreambuf_iterator<char>(in), {});
        };
        downloader.handlerOnFailure = [this](const platform::Error& e, bool t) {
            failure = e;
            timedOut = t;
        };
        downloader.handlerOnCancelled = [this] { ++cancelled; };
    }
    int ends() const { return (file ? 1 : 0) + (failure ? 1 : 0) + cancelled; }
};

class AudioFileDownloaderTest : public ::testing::Test {
protected:
    void SetUp() override { platform::net::setTransport(transport); }
    std::shared_ptr<AudioFileDownloader> downloader(const std::string& path = "/file.mp3") {
        return AudioFileDownloader::make(*platform::URL::make("https://media.test" + path));
    }

    platform::test::World world;
    std::shared_ptr<platform::net::InProcessTransport> transport =
        std::make_shared<platform::net::InProcessTransport>();
};

TEST_F(AudioFileDownloaderTest, ProgressIsAFractionOfAKnownLengthAndIndeterminateOtherwise) {
    struct Case {
        std::int64_t written;
        std::int64_t expected;
        std::optional<double> fraction;
    };
    const Case cases[] = {{0, 100, 0.0}, {50, 100, 0.5}, {100, 100, 1.0}, {150, 100, 1.0},
                          {10, -1, std::nullopt}, {0, 0, std::nullopt}};
    for (const auto& c : cases) {
        EXPECT_EQ(AudioFileDownloader::fraction(c.written, c.expected), c.fraction) << c.written << "/" << c.expected;
    }
}

TEST_F(AudioFileDownloaderTest, TheRequestCarriesMethodHeadersAgentAndOnlyAPostsBody) {
    transport->route("*", "/file.mp3", platform::net::StubResponse{200, {}, "bytes"});
    struct Case {
        std::string method;
        std::optional<std::string> body;
        std::optional<std::string> bodyData;
        std::optional<std::string> sent;
    };
    const Case cases[] = {
        {"POST", "text body", "data body", "text body"},
        {"post", std::nullopt, "data body", "data body"},
        {"GET", "text body", "data body", std::nullopt},
    };
    for (const auto& c : cases) {
        auto d = downloader();
        Reported reported;
        reported.attach(*d);
        d->headers = {{"X-Trace", "1"}};
        d->userAgent = "Quorvo/1";
        d->timeout = 12;
        d->body = c.body;
        if (c.bodyData) d->bodyData = platform::Data::fromString(*c.bodyData);
        d->start(c.method);
        EXPECT_TRUE(d->isExecuting);
        world.runUntilIdle();
        const auto sent = transport->requests().back();
        EXPECT_EQ(sent.httpMethod(), c.method);
        EXPECT_EQ(sent.value("X-Trace"), "1");
        EXPECT_EQ(sent.value("user-agent"), "Quorvo/1");
        EXPECT_EQ(sent.timeoutInterval(), 12);
        const auto body = sent.httpBody();
        EXPECT_EQ(body && !body->isEmpty() ? std::optional<std::string>(std::string(body->view())) : std::nullopt,
                  c.sent)
            << c.method;
        EXPECT_EQ(reported.file, "bytes");
        EXPECT_FALSE(d->isExecuting);
        EXPECT_FALSE(d->session);
        EXPECT_FALSE(d->selfRef);
    }
}

TEST_F(AudioFileDownloaderTest, FailuresCarryTheirCodeAndTimeOutFlagAndCancellationReportsNothing) {
    struct Case {
        platform::net::StubResponse reply;
        long code;
        bool timedOut;
    };
    const Case cases[] = {
        {platform::net::StubResponse{0, {}, {}, {}, -1001}, 0, true},
        {platform::net::StubResponse{0, {}, {}, {}, -1009}, 0, false},
        {platform::net::StubResponse{404, {}, "missing"}, 404, false},
        {platform::net::StubResponse{403, {}, "forbidden"}, 403, false},
    };
    for (const auto& c : cases) {
        transport->route("GET", "/file.mp3", c.reply);
        auto d = downloader();
        Reported reported;
        reported.attach(*d);
        d->start("GET");
        world.runUntilIdle();
        ASSERT_TRUE(reported.failure) << c.code;
        EXPECT_EQ(reported.failure->domain(), "RecordingsManager.Downloader");
        EXPECT_EQ(reported.failure->code(), c.code);
        EXPECT_EQ(reported.timedOut, c.timedOut);
        EXPECT_EQ(reported.ends(), 1) << c.code;  // an error page is never the file
    }

    transport->route("GET", "/file.mp3", platform::net::StubResponse{200, {}, "late", 5s});
    auto d = downloader();
    Reported reported;
    reported.attach(*d);
    std::weak_ptr<AudioFileDownloader> weak = d;
    d->start("GET");
    d.reset();  // it holds itself while it runs
    ASSERT_FALSE(weak.expired());
    weak.lock()->session->invalidateAndCancel();
    world.advance(6s);
    EXPECT_EQ(reported.ends(), 0);
    EXPECT_TRUE(weak.expired());  // and lets go once the task has ended
}

class DownloadsAgainstSandbox : public ::testing::Test {
protected:
    void SetUp() override {
        sandbox.start(world);
        db::DatabaseManager::setupDatabase();
        root = sdk::test::TestRoot::make(sandbox->baseURL());
        const auto user = *sandbox::test::userWithPhoneNumber(*sandbox, std::string(sandbox::test::demoPhoneNumber));
        root->signIn(sandbox::test::createSession(*sandbox, user));
        service = std::make_shared<sdk::RecordingsService>(root);
    }
    /// Runs the work that is ready and lets the clock move on in small steps
    /// (the store waits a quarter of a second before each download) while
    /// the transfers run on their own threads.
    bool waitFor(const std::function<bool()>& done) { return sdk::test::waitWhileTimePasses(world, done); }

    platform::test::World world{platform::test::World::Mode::threaded};
    sandbox::test::TrustedSandbox sandbox;
    std::shared_ptr<sdk::test::TestRoot> root;
    std::shared_ptr<sdk::RecordingsService> service;
};

TEST_F(DownloadsAgainstSandbox, TheStoreDownloadsARecordingsRealAudioIntoItsCache) {
    auto manager = RecordingsManager::make(root, service);
    ASSERT_TRUE(waitFor([&] { return !manager->isRefreshing; }));
    const auto calls = manager->calls();
    ASSERT_FALSE(calls.empty());
    const auto call = calls.front();
    ASSERT_TRUE(call.audioRecording());

    int completions = 0;
    std::vector<std::optional<double>> progress;
    auto tracker = manager->downloadAudio(call, [&] { ++completions; });
    ASSERT_TRUE(tracker);
    tracker->onProgress = [&](std::optional<double> p) { progress.push_back(p); };
    ASSERT_TRUE(waitFor([&] { return completions == 1; }));
    ASSERT_TRUE(waitFor([&] { return !tracker->isFollowing(); }));

    const auto file = manager->localAudioFileURL(call);
    ASSERT_TRUE(file);
    EXPECT_EQ(fs::path(file->path()).parent_path().filename(), "Audio");
    std::ifstream in(file->path(), std::ios::binary);
    const std::string bytes(std::istreambuf_iterator<char>(in), {});
    ASSERT_GT(bytes.size(), 100u);
    // An MPEG audio frame sync or an ID3 tag opens the file.
    const bool mpeg = bytes.starts_with("ID3") ||
                      (static_cast<unsigned char>(bytes[0]) == 0xFF && (static_cast<unsigned char>(bytes[1]) & 0xE0) == 0xE0);
    EXPECT_TRUE(mpeg);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), 1.0);
    for (const auto& p : progress) EXPECT_TRUE(!p || (*p >= 0 && *p <= 1));
}

TEST_F(DownloadsAgainstSandbox, PacedRepliesReportFractionsAndUnknownLengthsReportNoFraction) {
    std::vector<sdk::Call> page;
    service->fetchCalls(sdk::RecordingType::phoneRecording, std::nullopt,
                        [&](sdk::NetworkResult<sdk::CallResponse> r) {
                            if (r.value()) page = r.value()->calls;
                        });
    ASSERT_TRUE(waitFor([&] { return !page.empty(); }));
    const auto audio = page.front().audioRecording();
    ASSERT_TRUE(audio);

    for (bool chunked : {false, true}) {
        sandbox::test::setAudioDelay(*sandbox, std::chrono::milliseconds(400), 8);
        sandbox::test::setAudioChunked(*sandbox, chunked);
        auto d = AudioFileDownloader::make(*platform::URL::make(audio->uri));
        Reported reported;
        reported.attach(*d);
        d->start("GET");
        ASSERT_TRUE(waitFor([&] { return reported.ends() > 0; })) << chunked;
        ASSERT_TRUE(reported.file) << chunked;
        EXPECT_GT(reported.file->size(), 1000u);
        ASSERT_GE(reported.progress.size(), 2u) << chunked;
        for (const auto& p : reported.progress) {
            if (chunked) {
                EXPECT_EQ(p, std::nullopt);
            } else {
                ASSERT_TRUE(p);
                EXPECT_GE(*p, 0.0);
                EXPECT_LE(*p, 1.0);
            }
        }
        if (!chunked) {
            EXPECT_LT(*reported.progress.front(), 1.0);  // reported while the reply still came in
            EXPECT_EQ(reported.progress.back(), 1.0);
        }
    }
}

// The requests the sandbox received for one call's page (how the store asks
// for a call's current audio address) and for its audio file (under any
// address).
struct CallRequests {
    int pages = 0;
    int audio = 0;
};
CallRequests requestsFor(sandbox::Sandbox& sandbox, const sdk::Call& call) {
    CallRequests seen;
    const auto key = platform::URL::make(call.audioRecording()->uri)->lastPathComponent();
    for (const auto& r : sandbox.receivedRequests()) {
        if (r.path.starts_with("/v3/recording") && r.queryValue("cursor") == call.id) ++seen.pages;
        if (r.path == "/audio/" + key) ++seen.audio;
    }
    return seen;
}

// Audio addresses expire a quarter of an hour after the page that gave
// them. Left for 16 minutes, an hour or a day, a call never played before is
// downloaded all the same: its address is renewed once from the call's page
// (the expired one is never sent), and the store's copy holds the new one.
TEST_F(DownloadsAgainstSandbox, AnExpiredAddressIsRenewedOnceFromTheCallsPage) {
    using namespace std::chrono_literals;
    auto manager = RecordingsManager::make(root, service);
    ASSERT_TRUE(waitFor([&] { return !manager->isRefreshing; }));
    const std::vector<platform::Clock::duration> idle{16min, 1h, 24h};
    for (std::size_t i = 0; i < idle.size(); ++i) {
        const auto call = manager->calls()[i];
        world.advance(idle[i]);
        sandbox->clearReceivedRequests();
        int completions = 0;
        auto tracker = manager->downloadAudio(call, [&] { ++completions; });
        ASSERT_TRUE(waitFor([&] { return completions == 1 && !tracker->isFollowing(); })) << i;
        EXPECT_FALSE(manager->errorAudioDownload) << i << ": " << manager->errorAudioDownload->localizedDescription();
        EXPECT_TRUE(manager->localAudioFileURL(call)) << i;
        const auto renewed = std::find_if(manager->loadedCalls().begin(), manager->loadedCalls().end(),
                                          [&](const sdk::Call& c) { return c.id == call.id; });
        ASSERT_NE(renewed, manager->loadedCalls().end());
        EXPECT_NE(renewed->audioRecording()->uri, call.audioRecording()->uri) << i;
        // One page, and one audio request: the renewed address's.
        const auto seen = requestsFor(*sandbox, *renewed);
        EXPECT_EQ(seen.pages, 1) << i;
        EXPECT_EQ(seen.audio, 1) << i;
    }
}

// A 403 for an address the device takes as good (the storage's clock is
// ahead of the device's, or the address was not signed as it stands): the
// address is renewed once and the call plays. A call the app API no longer
// has (deleted elsewhere) ends with a clear message after one look at its
// page: no loop of 403s.
TEST_F(DownloadsAgainstSandbox, ARefusedAddressIsRenewedOnceAndACallThatIsGoneSaysSo) {
    auto manager = RecordingsManager::make(root, service);
    ASSERT_TRUE(waitFor([&] { return !manager->isRefreshing; }));
    for (const bool gone : {false, true}) {
        auto call = manager->calls()[gone ? 1 : 0];
        auto& address = (*call.recordings)[0].uri;
        address.replace(address.find("signature=") + 10, 4, "0000");
        if (gone) {
            bool deleted = false;
            service->deleteCall(call, [&] { deleted = true; }, nullptr, nullptr);
            ASSERT_TRUE(waitFor([&] { return deleted; }));
        }
        sandbox->clearReceivedRequests();
        int completions = 0;
        PostLog posts;
        auto tracker = manager->downloadAudio(call, [&] { ++completions; });
        ASSERT_TRUE(waitFor([&] { return completions == 1 && !tracker->isFollowing(); })) << gone;
        // The refused address, then (for a call that is still there) the renewed one.
        const auto seen = requestsFor(*sandbox, call);
        EXPECT_EQ(seen.pages, 1) << gone;
        EXPECT_EQ(seen.audio, gone ? 1 : 2) << gone;
        if (!gone) {
            EXPECT_TRUE(manager->localAudioFileURL(call));
            EXPECT_FALSE(manager->errorAudioDownload);
            continue;
        }
        EXPECT_FALSE(manager->localAudioFileURL(call));
        ASSERT_TRUE(manager->errorAudioDownload);
        EXPECT_EQ(manager->errorAudioDownload->localizedDescription(), RecordingsManager::recordingGoneMessage);
        EXPECT_EQ(posts.names, std::vector<std::string>{"AudioDownloadFailed"});
    }
}

}  // namespace
}  // namespace quorvo::recordings::test
