// The recordings' audio over HTTPS: real files of the stated type and
// length, byte ranges, pacing and chunked replies, and files of a test's own.
#include <gtest/gtest.h>

extern "C" {
#include <libavformat/avformat.h>
}

#include "platform/foundation/NlohmannJSON.hpp"

#include <chrono>
#include <fstream>
#include <set>

#include "ScratchSandbox.hpp"
#include "routes/AppApi.hpp"
#include "sandbox/Sandbox.hpp"
#include "sandbox/testing/RecordedCalls.hpp"

using namespace quorvo::sandbox;

namespace {

/// The container FFmpeg finds in the bytes and its length in seconds.
struct Probe {
    // The name FFmpeg gives the format, which can be several names joined by commas, so it is
    // compared by its beginning.
    std::string container;
    double duration = 0;
};

// Lets FFmpeg judge the file by its content. The result is empty if the file cannot be opened, if
// no stream information is found or if the length is unknown, so a returned duration is always
// above zero.
std::optional<Probe> probe(const std::filesystem::path& file) {
    AVFormatContext* format = nullptr;
    // A failed open leaves nothing to close, so this is the one early return; after it, both
    // outcomes pass through the close below.
    if (avformat_open_input(&format, file.c_str(), nullptr, nullptr) < 0) return std::nullopt;
    std::optional<Probe> out;
    if (avformat_find_stream_info(format, nullptr) >= 0 && format->duration > 0) {
        // FFmpeg counts the duration in units of 1/AV_TIME_BASE second, so 12,500,000 becomes
        // 12.5. The name is copied into the string before the context is closed.
        out = Probe{format->iformat->name, static_cast<double>(format->duration) / AV_TIME_BASE};
    }
    avformat_close_input(&format);
    return out;
}

class SandboxRecordingAudio : public test::ScratchSandboxTest {
protected:
    void SetUp() override {
        ScratchSandboxTest::SetUp();
        demoUser = *appapi::userWithPhoneNumber(*sandbox, std::string(appapi::demoPhoneNumber));
        token = appapi::createSession(*sandbox, demoUser);
    }

    // Raises the page size so that the demo user's calls fit in one reply; the setting stays for
    // the rest of the test. Every listing also signs its audio addresses anew, which the expiry
    // test depends on.
    nlohmann::json allCalls() {
        sandbox->setSetting("recordings.page_size", "100");
        auto reply = test::httpsExchange(*sandbox, "GET", sandbox->baseURL() + "/v3/recording/?token=" + token);
        return nlohmann::json::parse(reply.body)["calls"];
    }

    test::HttpsReply get(const std::string& path, const std::vector<std::string>& headers = {}) {
        return test::httpsExchange(*sandbox, "GET", sandbox->baseURL() + path, {}, headers);
    }

    // Cuts off scheme and host but keeps the query, since the address does not play without its
    // expiry and signature. get puts the sandbox's base URL in front again. A uri without /audio/
    // makes substr throw, which fails the test.
    std::string pathOf(const std::string& uri) { return uri.substr(uri.find("/audio/")); }

    std::int64_t demoUser = 0;
    std::string token;
};

TEST_F(SandboxRecordingAudio, EveryRecordingIsARealFileOfItsTypeAndStatedLength) {
    std::set<std::string> types;
    int index = 0;
    for (const auto& call : allCalls()) {
        // Some calls may come without the field, and reading it from a const value would not be
        // valid then.
        if (!call.contains("recordings")) continue;
        for (const auto& recording : call["recordings"]) {
            const std::string type = recording["filetype"];
            const std::string uri = recording["uri"];
            SCOPED_TRACE(uri);
            // The extension is looked for before the question mark, as the signature follows it.
            ASSERT_TRUE(uri.substr(0, uri.find('?')).ends_with("." + type));
            auto reply = get(pathOf(uri));
            ASSERT_EQ(reply.status, 200);
            EXPECT_EQ(reply.contentType, type == "mp3" ? "audio/mpeg" : type == "m4a" ? "audio/mp4" : "audio/flac");
            EXPECT_EQ(reply.header("Content-Length"), std::to_string(reply.body.size()));
            EXPECT_EQ(reply.header("Accept-Ranges"), "bytes");
            const auto copy = dir / ("copy-" + std::to_string(index++) + "." + type);
            // The temporary stream is closed at the end of this statement, so the bytes are on
            // disk before FFmpeg opens the copy.
            std::ofstream(copy, std::ios::binary) << reply.body;
            auto found = probe(copy);
            ASSERT_TRUE(found);
            // FFmpeg reads m4a with its QuickTime demuxer, whose list of names starts with mov.
            const std::string container = type == "mp3" ? "mp3" : type == "m4a" ? "mov" : "flac";
            EXPECT_TRUE(found->container.starts_with(container)) << found->container;
            // Encoders work in whole frames and may add padding, so the measured length can differ
            // slightly from the stated one.
            EXPECT_NEAR(found->duration, recording["duration"].get<double>(), 0.15);
            types.insert(type);
        }
    }
    // Makes sure that the loop has seen all three types; an empty listing would otherwise pass
    // without checking a file.
    EXPECT_EQ(types, (std::set<std::string>{"flac", "m4a", "mp3"}));
}

TEST_F(SandboxRecordingAudio, ByteRangesAnswerTheirPartAndRefuseWhatLiesBeyond) {
    const std::string path = pathOf(allCalls()[0]["recordings"][0]["uri"]);
    const std::string whole = get(path).body;
    const auto size = whole.size();
    // The ranges below use fixed positions up to byte 100 and must lie well inside the file.
    ASSERT_GT(size, 1000u);
    // The expected part is given as an offset and a length into the whole file, so one substr
    // serves the partial and the full replies alike.
    struct Case {
        std::string range;
        long status;
        std::size_t first;
        std::size_t length;
    };
    // For a file of 5000 bytes, the last 10 start at 4990, a suffix of 5050 is cut to the whole
    // file, and 4995-5100 ends at the last byte and gives 5. A range that is longer than the file
    // is thus shortened, not refused.
    const std::vector<Case> cases{
        {"bytes=0-99", 206, 0, 100},
        {"bytes=100-", 206, 100, size - 100},
        {"bytes=-10", 206, size - 10, 10},
        {"bytes=-" + std::to_string(size + 50), 206, 0, size},
        {"bytes=" + std::to_string(size - 5) + "-" + std::to_string(size + 100), 206, size - 5, 5},
        // What the sandbox does not take is ignored: the whole file.
        {"bytes=0-1,5-6", 200, 0, size},
        {"bytes=abc", 200, 0, size},
        {"items=0-5", 200, 0, size},
        {"bytes=9-3", 200, 0, size},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.range);
        auto reply = get(path, {"Range: " + c.range});
        EXPECT_EQ(reply.status, c.status);
        EXPECT_EQ(reply.body, whole.substr(c.first, c.length));
        EXPECT_EQ(reply.header("Content-Length"), std::to_string(c.length));
        if (c.status == 206) {
            // The end in this header is inclusive, hence the minus one: offset 0 with length 100
            // is bytes 0-99.
            EXPECT_EQ(reply.header("Content-Range"), "bytes " + std::to_string(c.first) + "-" +
                                                         std::to_string(c.first + c.length - 1) + "/" +
                                                         std::to_string(size));
        }
    }
    // The first starts one past the last byte and the second asks for the last zero bytes. Neither
    // names a byte that exists, so the reply is 416 with the file's size after the star.
    for (const std::string& range : {"bytes=" + std::to_string(size) + "-", std::string("bytes=-0")}) {
        auto refused = get(path, {"Range: " + range});
        EXPECT_EQ(refused.status, 416) << range;
        EXPECT_EQ(refused.header("Content-Range"), "bytes */" + std::to_string(size));
    }
}

// An address is the sandbox's only with its signature over the file and the
// expiry: none, another file's, an altered expiry or a signature for the
// key alone is refused with 403, as a storage service refuses its links.
// Signed addresses of unknown keys, other types and paths outside the folder
// are still not found.
TEST_F(SandboxRecordingAudio, UnsignedOrTamperedAddressesAreRefusedAndSignedUnknownOnesNotFound) {
    const std::string path = pathOf(allCalls()[0]["recordings"][0]["uri"]);  // mp3
    // /audio/ is 7 characters long; the file name runs from there to the question mark.
    const std::string file = path.substr(7, path.find('?') - 7);
    // Drops the 4 characters of .mp3, which holds only while the first recording listed is an mp3.
    const std::string key = file.substr(0, file.size() - 4);
    // Takes the digits between expires= and the first ampersand, so it relies on the expiry coming
    // before the signature in the query.
    const auto expires = path.substr(path.find("expires=") + 8, path.find('&') - path.find("expires=") - 8);
    const auto later = std::to_string(std::stoll(expires) + 3600);
    const auto signature = path.substr(path.find("signature=") + 10);
    // The address has to play unaltered first, or the refusals below would prove nothing about the
    // alterations.
    ASSERT_EQ(get(path).status, 200);
    // Each entry breaks the address in one way. The zeros have the real signature's length, so
    // they fail on their value and not on their size; the x makes an expiry that is no number; the
    // last entry reuses the mp3's signature for the same key as m4a.
    for (const std::string& bad : std::vector<std::string>{
             "/audio/" + file, "/audio/" + file + "?expires=" + expires,
             "/audio/" + file + "?expires=" + later + "&signature=" + signature,
             "/audio/" + file + "?expires=" + expires + "&signature=" + appapi::audioLinkSignature(*sandbox, key, std::stoll(expires)),
             "/audio/" + file + "?expires=" + expires + "&signature=" + std::string(signature.size(), '0'),
             "/audio/" + file + "?expires=x" + expires + "&signature=" + signature,
             "/audio/" + key + ".m4a?expires=" + expires + "&signature=" + signature}) {
        const auto reply = get(bad);
        EXPECT_EQ(reply.status, 403) << bad;
        EXPECT_EQ(reply.body, R"({"code":403,"message":"The audio address is not signed"})") << bad;
    }
    // Signs the decoded name but puts the encoded one in the path, because the signature covers
    // the name as it reads after decoding.
    const auto signedFor = [&](const std::string& encoded, const std::string& decoded) {
        const auto until = std::stoll(expires);
        return "/audio/" + encoded + "?expires=" + expires + "&signature=" + appapi::audioLinkSignature(*sandbox, decoded, until);
    };
    // These pass the signature check, so the 404 comes from the search for the file itself. With a
    // bad signature they would stop at 403 and never get that far.
    for (const std::string& bad : {signedFor(key + ".m4a", key + ".m4a"), signedFor("unknown.mp3", "unknown.mp3"),
                                   signedFor("..%2Fsandbox.sqlite", "../sandbox.sqlite"), signedFor("%2E%2E", ".."),
                                   signedFor(file + "%2F..%2F..%2Fsandbox.sqlite", file + "/../../sandbox.sqlite")}) {
        EXPECT_EQ(get(bad).status, 404) << bad;
    }
}

// Fifteen minutes of the sandbox's time after the listing, not of the wall
// clock: a second before, the address plays; at the fifteenth minute it is
// refused, and a new listing gives one that plays. The expiry is an instant:
// a clock moved back before it finds the address good again.
TEST_F(SandboxRecordingAudio, AnAddressExpiresFifteenMinutesAfterItsListingOnTheSandboxClock) {
    // Midnight UTC of a fixed day. The clock given to the sandbox reads this variable by
    // reference, so each change to it below moves the sandbox's time at once.
    auto now = std::chrono::system_clock::time_point(std::chrono::sys_days{std::chrono::December / 17 / 2026});
    restartFreshWithClock([&now] { return now; });
    // The session from SetUp was made before the restart, so a new one is opened in the sandbox
    // that now runs.
    token = appapi::createSession(*sandbox, *appapi::userWithPhoneNumber(*sandbox, std::string(appapi::demoPhoneNumber)));
    const std::string path = pathOf(allCalls()[0]["recordings"][0]["uri"]);
    now += std::chrono::minutes(15) - std::chrono::seconds(1);
    EXPECT_EQ(get(path).status, 200);
    // Exactly fifteen minutes after the listing: the instant of expiry itself already counts as
    // expired.
    now += std::chrono::seconds(1);
    const auto expired = get(path);
    EXPECT_EQ(expired.status, 403);
    EXPECT_EQ(expired.body, R"({"code":403,"message":"The audio address has expired"})");
    // Listed at minute 15, so it is good until minute 30, and its expiry makes it differ from the
    // first address.
    const std::string fresh = pathOf(allCalls()[0]["recordings"][0]["uri"]);
    EXPECT_NE(fresh, path);
    EXPECT_EQ(get(fresh).status, 200);
    now += std::chrono::hours(2);
    EXPECT_EQ(get(fresh).status, 403);
    // The clock stands at 2:15 after the start and goes back to 45 minutes before it, earlier than
    // the first address's expiry at minute 15.
    now -= std::chrono::hours(3);
    EXPECT_EQ(get(path).status, 200) << "the address is good until its expiry on the clock as it stands";
}

TEST_F(SandboxRecordingAudio, PacedAndChunkedRepliesCarryTheSameBytes) {
    const std::string path = pathOf(allCalls()[0]["recordings"][0]["uri"]);
    const std::string whole = get(path).body;

    test::setAudioDelay(*sandbox, std::chrono::milliseconds(300), 3);
    // The reply is paced in three slices, 100 ms before each...
    auto planned = test::handleInProcess(*sandbox, "GET", path);
    ASSERT_TRUE(planned.file);
    EXPECT_EQ(planned.file->slices, 3);
    EXPECT_EQ(planned.file->pause, std::chrono::milliseconds(100));
    EXPECT_EQ(planned.file->length, whole.size());
    // ...and over HTTPS it still carries every byte, with its length.
    auto paced = get(path);
    EXPECT_EQ(paced.body, whole);
    EXPECT_EQ(paced.header("Content-Length"), std::to_string(whole.size()));

    // Takes the pacing away again, so that what follows tests chunking alone.
    test::setAudioDelay(*sandbox, std::chrono::milliseconds(0));
    test::setAudioChunked(*sandbox, true);
    auto chunked = get(path);
    EXPECT_EQ(chunked.status, 200);
    EXPECT_EQ(chunked.body, whole);
    // A chunked reply marks its own end and must not state a length as well.
    EXPECT_FALSE(chunked.header("Content-Length"));
    EXPECT_EQ(chunked.header("Transfer-Encoding"), "chunked");
    // The connection stays usable after a chunked reply.
    EXPECT_EQ(get(path, {"Range: bytes=0-9"}).body, whole.substr(0, 10));
}

TEST_F(SandboxRecordingAudio, ACallWithATestsOwnFileComesFirstAndServesThatFile) {
    const auto file = dir / "own.m4a";
    std::string bytes(300000, '\0');
    // The pattern repeats every 256 bytes, and 100000 is no multiple of 256, so the part requested
    // below starts with a different byte than the file does; a reply from the wrong offset would
    // show.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
    std::ofstream(file, std::ios::binary) << bytes;
    // The bytes are no real audio: type and length are taken from the arguments, and the listing
    // repeats the 12.5 as given.
    auto added = test::addRecordedCall(*sandbox, demoUser, file, "m4a", 12.5);
    auto first = allCalls()[0];
    EXPECT_EQ(first["id"], added.callID);
    EXPECT_EQ(first["recordings"][0]["id"], added.recordingID);
    EXPECT_EQ(first["recordings"][0]["duration"], 12.5);
    const std::string listed = pathOf(first["recordings"][0]["uri"]);
    // Only the part before the query is compared, as expiry and signature depend on when each
    // address was made.
    EXPECT_EQ(listed.substr(0, listed.find('?')), added.audioPath.substr(0, added.audioPath.find('?')));
    auto reply = get(added.audioPath, {"Range: bytes=100000-"});
    EXPECT_EQ(reply.status, 206);
    EXPECT_EQ(reply.body, bytes.substr(100000));
    // The file exists, so it is the type that is refused, by an exception and not by an error
    // reply.
    EXPECT_THROW(test::addRecordedCall(*sandbox, demoUser, file, "wav", 1), std::invalid_argument);
}

}  // namespace

namespace {

// Works without the fixture because it needs two sandboxes, one after the other, on the same data
// directory. The first fills it, the database is then set back to the older table by hand, and the
// second has to start on it and still list and serve the calls.
TEST(SandboxRecordingAudioUpgrade, ADataDirectoryFromBeforeRealAudioKeepsItsCallsAndPlaysSpeech) {
    const auto dir = test::freshTestDirectory();
    {
        // The block ends the first sandbox before its database is opened directly; the next block
        // closes that connection again before the second sandbox starts.
        Sandbox first(Options{dir, 0, true});
        first.start();
    }
    {
        // The table as older sandboxes made it: no clip, a length in frames.
        Database db(dir / "sandbox.sqlite");
        db.execute("ALTER TABLE app_call_recordings DROP COLUMN clip");
        db.execute("ALTER TABLE app_call_recordings DROP COLUMN duration");
        // Every recording gets the same length, so the check below does not depend on which call
        // is listed first.
        db.execute("UPDATE app_call_recordings SET frames = 200");
    }
    Sandbox again(Options{dir, 0, true});
    again.start();
    const auto user = *appapi::userWithPhoneNumber(again, std::string(appapi::demoPhoneNumber));
    const auto token = appapi::createSession(again, user);
    auto page = nlohmann::json::parse(
        test::httpsExchange(again, "GET", again.baseURL() + "/v3/recording/?token=" + token).body);
    ASSERT_EQ(page["calls"].size(), 24u);  // the whole demo library: a page holds fifty
    const auto& recording = page["calls"][0]["recordings"][0];
    // An mp3 frame holds 1152 samples, so 200 frames at 44100 Hz last about 5.22 seconds. The
    // tolerance leaves room for rounding only: the length must be computed from the frames, not
    // measured.
    EXPECT_NEAR(recording["duration"].get<double>(), 200 * 1152.0 / 44100.0, 1e-9);
    const std::string uri = recording["uri"];
    auto audio = test::httpsExchange(again, "GET", again.baseURL() + uri.substr(uri.find("/audio/")));
    EXPECT_EQ(audio.status, 200);
    EXPECT_GT(audio.body.size(), 1000u);
    // Stopped by hand before the directory is removed, so that the server is no longer working on
    // files that disappear.
    again.stop();
    std::filesystem::remove_all(dir);
}

}  // namespace
