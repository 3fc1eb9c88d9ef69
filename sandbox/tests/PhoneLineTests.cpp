// The sandbox as the phone network: which calls connect, and what an ended
// call becomes (a phone recording of the caller with real audio, newest in
// the caller's list); and the access numbers the line answers on.
#include <gtest/gtest.h>

#include "platform/foundation/NlohmannJSON.hpp"

#include <cmath>
#include <fstream>
#include <memory>

#include "ScratchSandbox.hpp"
#include "platform/av/AudioFileReader.hpp"
#include "platform/av/AudioFileWriter.hpp"
#include "platform/av/PCMAudio.hpp"
#include "routes/AppApi.hpp"
#include "sandbox/PhoneLine.hpp"
#include "sandbox/Sandbox.hpp"

using namespace quorvo::sandbox;

namespace {

class SandboxPhoneLine : public test::ScratchSandboxTest {
protected:
    Response get(const std::string& path, std::vector<std::pair<std::string, std::string>> query) {
        Request request;
        request.method = "GET";
        request.path = request.target = path;
        request.query = std::move(query);
        request.headers["Host"] = "127.0.0.1:1";
        return sandbox->handle(std::move(request));
    }
    nlohmann::json calls(const std::string& phone) {
        const auto user = *appapi::userWithPhoneNumber(*sandbox, phone);
        return nlohmann::json::parse(get("/v3/recording/", {{"token", appapi::createSession(*sandbox, user)}}).body)["calls"];
    }
    /// The first recording of the call `callID` in the library of `phone`
    /// (null when the library lacks the call).
    nlohmann::json recordingOf(const std::string& phone, const std::string& callID) {
        for (const auto& call : calls(phone)) {
            if (call["id"] == callID) return call["recordings"][0];
        }
        return nullptr;
    }
    /// The recording's audio as the app downloads it, decoded at 16 kHz
    /// (empty, with a failure, when it is not served).
    platform::av::PCMAudio served(const nlohmann::json& recording) {
        if (!recording.is_object() || !recording["uri"].is_string()) {
            ADD_FAILURE() << "no recording: " << recording.dump();
            return {};
        }
        const std::string uri = recording["uri"];
        const auto audio = test::httpsExchange(*sandbox, "GET", sandbox->baseURL() + uri.substr(uri.find("/audio/")));
        if (audio.status != 200) {
            ADD_FAILURE() << uri << " served " << audio.status;
            return {};
        }
        const auto file = dir / "served.mp3";
        std::ofstream(file, std::ios::binary) << audio.body;
        return platform::av::decodeAudioFile(file, 16000);
    }
    /// A WAV file of `seconds` of a 440 Hz tone: what the caller says.
    std::filesystem::path saidFile(const std::string& name, double seconds) {
        const auto file = dir / name;
        platform::av::writeAudioFile(platform::av::PCMAudio::tone(440, seconds, 16000, 0.5), file,
                                     platform::av::AudioFileFormat::wav);
        return file;
    }
};

// The strength of `hz` in samples [from, to) seconds of 16 kHz audio, as a
// share of the span's own energy (Goertzel): near 1 for a pure tone of it,
// near 0 for another tone or silence.
double toneShare(const platform::av::PCMAudio& audio, double hz, double from, double to) {
    const auto first = static_cast<std::size_t>(from * 16000);
    const auto last = std::min(audio.samples.size(), static_cast<std::size_t>(to * 16000));
    if (last <= first) return 0;
    const double coefficient = 2 * std::cos(2 * M_PI * hz / 16000);
    double s1 = 0, s2 = 0, energy = 0;
    for (std::size_t i = first; i < last; ++i) {
        const double x = audio.samples[i] / 32768.0;
        const double s0 = x + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
        energy += x * x;
    }
    const double n = static_cast<double>(last - first);
    const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
    return energy > 0 ? 2 * power / (n * energy) : 0;
}

}  // namespace

TEST_F(SandboxPhoneLine, TheAccessNumbersCommandListsTheLineInItsOrderWithoutASession) {
    auto reply = get("/api/", {{"command", "get_access_numbers"}});
    ASSERT_EQ(reply.status, 200);
    const auto body = nlohmann::json::parse(reply.body);
    EXPECT_EQ(body["status"], "pass");
    ASSERT_EQ(body["access_numbers"].size(), 5U);
    EXPECT_EQ(body["access_numbers"][0],
              (nlohmann::json{{"did", "+18885550142"}, {"country", "US"}, {"title", "United States"},
                              {"description", "Toll free"}, {"auto_select", true}, {"require_edit", false}}));
    EXPECT_EQ(body["access_numbers"][3]["require_edit"], true);
    auto unknown = nlohmann::json::parse(get("/api/", {{"command", "get_access_numberz"}}).body);
    EXPECT_EQ(unknown["status"], "fail");
    EXPECT_TRUE(unknown["error"].contains("message"));
}

TEST_F(SandboxPhoneLine, OnlyASubscriberDiallingAnAccessNumberConnects) {
    const std::string demo(appapi::demoPhoneNumber);
    struct Case {
        std::string caller;
        std::string number;
        bool connects;
    } cases[] = {
        {demo, "+18885550142", true},
        {"+1 (555) 555-0100", "+442079460913", true},   // the caller's number as the phone writes it
        {demo, "8885550142", true},                     // national form
        {demo, "+8885550142", false},                   // "+" makes it international: another number
        {demo, "+15555550199", false},                  // not the line
        {demo, "", false},
        {"+15555550999", "+18885550142", false},        // no account
        {"", "+18885550142", false},                    // caller withheld
    };
    for (const auto& c : cases) {
        auto placed = placeCall(*sandbox, c.caller, c.number);
        EXPECT_EQ(placed.has_value(), c.connects) << c.caller << " -> " << c.number
                                                  << (placed ? "" : ": " + placed.error());
    }
}

TEST_F(SandboxPhoneLine, ASessionNamesTheNumberOfItsUserUntilItEnds) {
    const std::string demo(appapi::demoPhoneNumber);
    const auto newcomer = appapi::createUser(*sandbox, "+12015550142");
    const auto theirs = appapi::createSession(*sandbox, newcomer);
    const auto demos = appapi::createSession(*sandbox, *appapi::userWithPhoneNumber(*sandbox, demo));
    EXPECT_EQ(subscriberNumberOfSession(*sandbox, theirs), "+12015550142");
    EXPECT_EQ(subscriberNumberOfSession(*sandbox, demos), demo);
    appapi::deleteSession(*sandbox, theirs);
    for (const std::string& token : {theirs, std::string(), std::string("' OR 1=1 --")}) {
        EXPECT_EQ(subscriberNumberOfSession(*sandbox, token), std::nullopt) << token;
    }
}

TEST_F(SandboxPhoneLine, AnEndedCallBecomesTheCallersNewestRecordingWithTheSpokenAudio) {
    const std::string demo(appapi::demoPhoneNumber);
    const auto spoken = saidFile("hello.wav", 3);
    auto id = placeCall(*sandbox, demo, "+18885550142");
    ASSERT_TRUE(id);
    auto stored = endCall(*sandbox, *id, 5, spoken);
    ASSERT_TRUE(stored) << stored.error();
    EXPECT_NEAR(stored->duration, 5, 0.1);
    EXPECT_FALSE(endCall(*sandbox, *id, 5)) << "a call ends once";

    const auto list = calls(demo);
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list[0]["id"], stored->callID);
    const auto& recording = list[0]["recordings"][0];
    EXPECT_EQ(recording["filetype"], "mp3");
    const auto decoded = served(recording);
    ASSERT_GT(decoded.duration(), 4.9);
    EXPECT_NEAR(decoded.duration(), 5, 0.2);
    // The beep, then the spoken tone at its loudness, then silence.
    auto peak = [&](double from, double to) {
        int best = 0;
        for (auto i = static_cast<std::size_t>(from * 16000); i < static_cast<std::size_t>(to * 16000); ++i) {
            best = std::max(best, std::abs(static_cast<int>(decoded.samples.at(i))));
        }
        return best;
    };
    EXPECT_GT(peak(1.0, 3.0), 12000);
    EXPECT_LT(peak(4.0, 4.9), 500);

    // Another subscriber's call is theirs alone; an unreadable file stores nothing.
    appapi::createUser(*sandbox, "+15555550777");
    auto other = placeCall(*sandbox, "+15555550777", "+33155550147");
    ASSERT_TRUE(other);
    std::ofstream(dir / "noise.wav") << "not audio";
    EXPECT_FALSE(endCall(*sandbox, *other, 3, dir / "noise.wav"));
    EXPECT_TRUE(calls("+15555550777").empty());
    EXPECT_EQ(calls(demo)[0]["id"], stored->callID);
}

TEST_F(SandboxPhoneLine, ADialInNumberConnectsOnlyTheSubscriberItWasGivenTo) {
    const std::string demo(appapi::demoPhoneNumber);
    const auto demoUser = *appapi::userWithPhoneNumber(*sandbox, demo);
    appapi::createUser(*sandbox, "+15555550777");
    EXPECT_FALSE(placeCall(*sandbox, demo, "+15555550199")) << "not given out yet";

    Request request;
    request.method = "PUT";
    request.path = request.target = "/v3/call";
    request.query = {{"token", appapi::createSession(*sandbox, demoUser)}};
    request.headers["Host"] = "127.0.0.1:1";
    request.body = R"({"dest_phone":"14155550100","country_code":"US","did":null})";
    const auto reply = sandbox->handle(request);
    ASSERT_EQ(reply.status, 200) << reply.body;
    const std::string did = nlohmann::json::parse(reply.body)["did"];

    EXPECT_FALSE(placeCall(*sandbox, "+15555550777", did)) << "another subscriber's dial-in number";
    auto id = placeCall(*sandbox, demo, did);
    ASSERT_TRUE(id) << id.error();
    auto stored = endCall(*sandbox, *id, 4);
    ASSERT_TRUE(stored) << stored.error();
    EXPECT_EQ(calls(demo)[0]["id"], stored->callID);
}

// A call is listed when it was made, by the sandbox's clock (the app's
// virtual time in the host), not when it ended: a call begun just before
// midnight belongs to that day, and an hour-long call to its start.
TEST_F(SandboxPhoneLine, ACallIsStampedWhenItWasPlacedByTheSandboxsClock) {
    using namespace std::chrono;
    auto appTime = std::make_shared<system_clock::time_point>(sys_days{2027y / March / 5} + 23h + 59min + 50s);
    restartFreshWithClock([appTime] { return *appTime; });
    const std::string demo(appapi::demoPhoneNumber);
    auto id = placeCall(*sandbox, demo, "+18885550142");
    ASSERT_TRUE(id);
    *appTime += 22s;
    auto stored = endCall(*sandbox, *id, 22);
    ASSERT_TRUE(stored) << stored.error();
    const auto list = calls(demo);
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list[0]["id"], stored->callID);
    EXPECT_EQ(list[0]["created"].get<std::string>().substr(0, 19), "2027-03-05T23:59:50");
    EXPECT_EQ(list[0]["recordings"][0]["created"].get<std::string>().substr(0, 19), "2027-03-05T23:59:50");
}

TEST_F(SandboxPhoneLine, TheLineBeepsOnlyOnTheCallsOfAUserWhoKeepsTheBeepTonesOn) {
    const std::string demo(appapi::demoPhoneNumber);
    const auto spoken = saidFile("said.wav", 2);
    const auto user = *appapi::userWithPhoneNumber(*sandbox, demo);
    const auto token = appapi::createSession(*sandbox, user);
    struct Case {
        const char* choice;  // the beep tones as the user last set them; none: never set
        bool beeps;
    } cases[] = {{nullptr, true}, {"0", false}, {"1", true}, {"0", false}};
    for (const auto& c : cases) {
        if (c.choice) {
            const auto set = get("/api/", {{"command", "post_account_settings"},
                                           {"activation_token", token},
                                           {"settings[warning_tone]", c.choice}});
            ASSERT_EQ(nlohmann::json::parse(set.body)["status"], "pass") << set.body;
        }
        auto id = placeCall(*sandbox, demo, "+18885550142");
        ASSERT_TRUE(id);
        auto stored = endCall(*sandbox, *id, 4, spoken);
        ASSERT_TRUE(stored) << stored.error();
        EXPECT_NEAR(stored->duration, 4, 0.1) << "as long as the call";

        const auto heard = served(recordingOf(demo, stored->callID));
        const char* choice = c.choice ? c.choice : "never set";
        // The beep's 1 kHz holds the first 0.4 s, or what was said starts at once.
        EXPECT_EQ(toneShare(heard, 1000, 0.05, 0.4) > 0.8, c.beeps) << choice;
        EXPECT_EQ(toneShare(heard, 440, 0.05, 0.4) > 0.8, !c.beeps) << choice;
        // What was said is all there, after the beep or from the start.
        EXPECT_GT(toneShare(heard, 440, c.beeps ? 0.6 : 0.1, c.beeps ? 2.4 : 1.9), 0.6) << choice;
    }
}

TEST_F(SandboxPhoneLine, TheRecordingEndsWithTheCallWhateverWasStillBeingSaid) {
    const std::string demo(appapi::demoPhoneNumber);
    const auto spoken = saidFile("long.wav", 6);
    auto id = placeCall(*sandbox, demo, "+18885550142");
    ASSERT_TRUE(id);
    auto stored = endCall(*sandbox, *id, 2.5, spoken);
    ASSERT_TRUE(stored) << stored.error();
    EXPECT_NEAR(stored->duration, 2.5, 0.01) << "the call lasted 2.5 s";
    const auto recording = recordingOf(demo, stored->callID);
    EXPECT_NEAR(recording.value("duration", 0.0), 2.5, 0.01);
    const auto heard = served(recording);
    EXPECT_NEAR(heard.duration(), 2.5, 0.1);
    EXPECT_GT(toneShare(heard, 440, 1.0, 2.4), 0.6) << "said up to the end";
}
