/*
 * Fetches text and images through RemoteContent against an in-process transport, so no network is
 * involved. A test registers routes, calls fetch, and checks the decoded value or the error, and
 * sometimes the requests the transport recorded. Fetches go through the session shared by all
 * content types, with its on-disk cache, while the World supplies the clock and runs the tasks.
 * Timeouts and cancellation are therefore tested by moving time forward rather than waiting.
 */
#include <gtest/gtest.h>

#include "Brasko/RemoteContent.hpp"
#include "Brasko/RemoteContentError.hpp"
#include "platform/foundation/DecodingError.hpp"
#include "platform/foundation/FileManager.hpp"
#include "platform/foundation/JSONDecoder.hpp"
#include "platform/foundation/JSONEncoder.hpp"
#include "platform/net/InProcessTransport.hpp"
#include "platform/net/URLError.hpp"
#include "platform/testing/World.hpp"

using brasko::RemoteContent;
using brasko::RemoteContentError;
using platform::URLRequest;
using platform::net::StubResponse;
using namespace std::chrono_literals;

namespace {

// The result is dereferenced unchecked, so the text must be a valid URL.
platform::URL url(std::string_view text) { return *platform::URL::make(text); }

// Encodes a real 2 x 3 image, so that the decoder has proper PNG data to read. The bytes go into a
// string because that is what a stub response takes as its body.
std::string pngBytes() {
    platform::ui::Bitmap bitmap{2, 3, std::vector<std::uint8_t>(2 * 3 * 4, 0x7f)};
    auto png = platform::ui::Image::fromBitmap(bitmap).pngData();
    return std::string(png->begin(), png->end());
}

class RemoteContentTest : public ::testing::Test {
protected:
    // Installs this test's own transport before the body runs. Its request list starts empty,
    // which the request counts below depend on.
    void SetUp() override { platform::net::setTransport(transport); }

    template <class Content>
    Content fetch(std::string_view address, URLRequest::CachePolicy policy = URLRequest::CachePolicy::useProtocolCachePolicy) {
        // Runs the task to its end on the test's world, so callers get a plain value or the thrown
        // error.
        return world.run(RemoteContent<Content>(url(address)).fetch(RemoteContent<Content>::session(), policy));
    }
    // Passes only if the response arrives but its bytes make no value. An exception of another
    // type is not caught here and fails the test.
    template <class Content>
    void expectNilContent(std::string_view address) {
        try {
            fetch<Content>(address);
            ADD_FAILURE() << address << " made a value";
        } catch (const RemoteContentError& e) {
            EXPECT_EQ(e, RemoteContentError::nilContentFromData());
        }
    }

    platform::test::World world;
    std::shared_ptr<platform::net::InProcessTransport> transport = std::make_shared<platform::net::InProcessTransport>();
};

}  // namespace

TEST_F(RemoteContentTest, TheSharedSessionKeepsALargeCacheInTheCachesFolder) {
    const auto& configuration = RemoteContent<std::string>::sessionConfiguration();
    ASSERT_TRUE(configuration.urlCache);
    EXPECT_EQ(configuration.urlCache->memoryCapacity(), 100'000'000u);
    EXPECT_EQ(configuration.urlCache->diskCapacity(), 500'000'000u);
    const auto caches = platform::FileManager::defaultManager()->urls(platform::SearchPathDirectory::cachesDirectory);
    EXPECT_EQ(configuration.urlCache->directory(),
              std::filesystem::path(caches.front().path()) / "RemoteContent_Cache");
    // Sharing the session also means sharing the cache: text and images draw on the same capacity.
    EXPECT_EQ(RemoteContent<std::string>::session(), RemoteContent<platform::ui::Image>::session())
        << "one session whatever the content type";
    EXPECT_EQ(RemoteContent<std::string>::session()->configuration().urlCache, configuration.urlCache);
}

// The status code is not looked at: the body of a 404 is returned as content like any other, so
// callers cannot tell an error page from the real text.
TEST_F(RemoteContentTest, TextIsTheBodyOfWhateverResponseCame) {
    transport->route("GET", "/page", StubResponse{200, {}, "héllo"});
    transport->route("GET", "/missing", StubResponse{404, {{"Content-Type", "text/html"}}, "<html>Not found</html>"});
    transport->route("GET", "/empty", StubResponse{200, {}, ""});
    // The explicit length keeps the zero byte, where a plain literal would end. The byte 0xff
    // cannot occur in UTF-8, so no text can be made from this body.
    transport->route("GET", "/binary", StubResponse{200, {}, std::string("\xff\xfe\x00", 3)});
    EXPECT_EQ(fetch<std::string>("https://cdn.test/page"), "héllo");
    EXPECT_EQ(fetch<std::string>("https://cdn.test/missing"), "<html>Not found</html>");
    // An empty body is valid text, whereas for an image, as the next test shows, it is an error.
    EXPECT_EQ(fetch<std::string>("https://cdn.test/empty"), "");
    expectNilContent<std::string>("https://cdn.test/binary");

    const auto sent = transport->requests().front();
    EXPECT_EQ(sent.httpMethod(), "GET");
    // The 60 seconds set here are the limit that the timeout test exceeds with its 61-second
    // answer.
    EXPECT_EQ(sent.timeoutInterval(), 60.0);
    EXPECT_FALSE(sent.httpBody());
}

TEST_F(RemoteContentTest, ImagesAreDecodedFromTheirBytes) {
    transport->route("GET", "/logo.png", StubResponse{200, {}, pngBytes()});
    transport->route("GET", "/empty.png", StubResponse{200, {}, ""});
    transport->route("GET", "/page.png", StubResponse{200, {}, "<html></html>"});
    auto image = fetch<platform::ui::Image>("https://cdn.test/logo.png");
    EXPECT_EQ(image.size().width, 2);
    EXPECT_EQ(image.size().height, 3);
    expectNilContent<platform::ui::Image>("https://cdn.test/empty.png");
    expectNilContent<platform::ui::Image>("https://cdn.test/page.png");
}

TEST_F(RemoteContentTest, ASecondFetchIsAnsweredFromTheCacheWhenThePolicyAllows) {
    // The max-age keeps the response fresh for an hour. Changing the route to "v2" afterwards
    // shows where an answer came from: "v1" can then only be the stored copy.
    transport->route("GET", "/terms.txt", StubResponse{200, {{"Cache-Control", "max-age=3600"}}, "v1"});
    EXPECT_EQ(fetch<std::string>("https://cdn.test/terms.txt"), "v1");
    transport->route("GET", "/terms.txt", StubResponse{200, {{"Cache-Control", "max-age=3600"}}, "v2"});
    EXPECT_EQ(fetch<std::string>("https://cdn.test/terms.txt"), "v1") << "from the cache";
    // The second fetch did not reach the transport at all.
    EXPECT_EQ(transport->requests().size(), 1u);
    EXPECT_FALSE(std::filesystem::is_empty(*RemoteContent<std::string>::sessionConfiguration().urlCache->directory()));

    // This policy skips the stored copy although it is still fresh, so a second request goes out.
    EXPECT_EQ(fetch<std::string>("https://cdn.test/terms.txt", URLRequest::CachePolicy::reloadIgnoringLocalCacheData),
              "v2");
    EXPECT_EQ(transport->requests().size(), 2u);
}

TEST_F(RemoteContentTest, TransportFailuresEndTheFetchWithTheSessionsError) {
    // One second longer than the request's timeout, so the timeout strikes first.
    transport->route("GET", "/slow", StubResponse{200, {}, "late", 61s});
    auto timedOut = RemoteContent<std::string>(url("https://cdn.test/slow"))
                        .fetch(RemoteContent<std::string>::session(), URLRequest::CachePolicy::useProtocolCachePolicy);
    try {
        // Moves the clock on while the task waits; without that, neither the timeout nor the
        // answer would come due.
        world.runAdvancing(std::move(timedOut));
        ADD_FAILURE() << "no answer within 60 seconds must fail";
    } catch (const platform::Error& e) {
        EXPECT_TRUE(platform::net::isURLError(e, platform::net::URLErrorCode::timedOut)) << e.debugDescription();
    }

    // Cancelling the awaiting task cancels the download.
    auto task = platform::startTask([]() -> platform::Task<std::string> {
        const RemoteContent<std::string> slow(*platform::URL::make("https://cdn.test/slow"));
        auto download = slow.fetch(RemoteContent<std::string>::session(), URLRequest::CachePolicy::useProtocolCachePolicy);
        co_return co_await download;
    });
    // Lets the download start without moving on to the 61-second answer, so the task is still
    // waiting when it is cancelled.
    world.runUntilIdle();
    EXPECT_FALSE(task.isDone());
    task.cancel();
    world.runUntilIdle();
    ASSERT_TRUE(task.isDone());
    try {
        // The task is already done, so running it only brings out the stored error.
        world.run(task);
        ADD_FAILURE() << "a cancelled fetch must fail";
    } catch (const platform::Error& e) {
        EXPECT_TRUE(platform::net::isURLError(e, platform::net::URLErrorCode::cancelled)) << e.debugDescription();
    }
    // Passes the moment at which the answer was due.
    world.advance(120s);  // the cancelled transfer never answers
}

TEST_F(RemoteContentTest, IsCodedAsTheBareURL) {
    const RemoteContent<std::string> content(url("https://cdn.test/a.txt?v=2"));
    platform::JSONEncoder encoder;
    // Without this option the encoder writes each slash as an escaped pair, and the comparison
    // with the plain text would fail.
    encoder.outputFormatting = platform::JSONEncoder::OutputFormatting::withoutEscapingSlashes;
    const std::string json = encoder.encodeToString(content);
    EXPECT_EQ(json, R"("https://cdn.test/a.txt?v=2")");
    platform::JSONDecoder decoder;
    EXPECT_EQ(decoder.decode<RemoteContent<std::string>>(std::string_view(json)), content);
    EXPECT_FALSE(decoder.decode<RemoteContent<std::string>>(std::string_view(R"("https://cdn.test/b")")) == content);
    // Content is coded as a single string, so an object with a "url" key is refused.
    EXPECT_THROW(decoder.decode<RemoteContent<std::string>>(std::string_view(R"({"url":"https://cdn.test/a"})")),
                 platform::DecodingError);
    try {
        // Valid JSON holding a string that is no URL: the failure comes from the content's own
        // check, hence dataCorrupted with its message.
        decoder.decode<RemoteContent<std::string>>(std::string_view(R"("not a url")"));
        ADD_FAILURE();
    } catch (const platform::DecodingError& e) {
        EXPECT_EQ(e.kind(), platform::DecodingError::Kind::dataCorrupted);
        EXPECT_EQ(e.debugDescriptionText(), "Invalid URL string.");
    }
}
