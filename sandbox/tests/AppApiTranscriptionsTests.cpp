// The sandbox's transcript endpoint: the session and ownership checks, the
// format and language checks, every status as the fetch reports it, a
// transcript the sandbox makes itself with the speech recogniser from
// recorded speech (pending until the worker is done, the words said with
// their times; a call spoken into the phone line), a failed one made anew
// in a language with a recogniser, and the update.
#include <gtest/gtest.h>

#include "platform/foundation/NlohmannJSON.hpp"

#include <fstream>

#include "ScratchSandbox.hpp"
#include "platform/av/AudioFileReader.hpp"
#include "platform/av/AudioFileWriter.hpp"
#include "platform/speech/RecordedSpeech.hpp"
#include "platform/speech/WordErrorRate.hpp"
#include "sandbox/PhoneLine.hpp"
#include "routes/AppApi.hpp"
#include "sandbox/Sandbox.hpp"
#include "sandbox/testing/RecordedCalls.hpp"

using namespace quorvo::sandbox;
using nlohmann::json;

namespace {

// Transcripts are asked for over the same route that reports them: the first fetch of a call
// starts the work and answers pending, waitForBackgroundWork lets the worker finish, and a second
// fetch gives the result. Tests that need a given state write it with setTranscript instead.
class SandboxTranscripts : public test::ScratchSandboxTest {
protected:
    void SetUp() override {
        ScratchSandboxTest::SetUp();
        demoUser = *appapi::userWithPhoneNumber(*sandbox, std::string(appapi::demoPhoneNumber));
        token = appapi::createSession(*sandbox, demoUser);
    }

    // The defaults make a valid request, so a test changes only the part it wants refused. For
    // lang and format, nullopt leaves the item out, while "" would send it empty.
    Response send(const std::string& method, const std::string& callID, std::string body = {},
                  std::optional<std::string> lang = "en-US", std::optional<std::string> format = "aws-simplified",
                  std::optional<std::string> as = std::nullopt) {
        Request request;
        request.method = method;
        request.path = request.target = "/v3/call/" + callID + "/transcription";
        // Leaving out the user means the demo user's token; an explicit "" survives value_or and
        // then sends no token, which gives the request without a session.
        const auto used = as.value_or(token);
        if (!used.empty()) request.query.emplace_back("token", used);
        if (lang) request.query.emplace_back("lang", *lang);
        if (format) request.headers["Transcription-Format"] = *format;
        request.body = std::move(body);
        return sandbox->handle(std::move(request));
    }

    json fetch(const std::string& callID, const std::string& lang = "en-US") {
        auto reply = send("GET", callID, {}, lang);
        EXPECT_EQ(reply.status, 200) << reply.body;
        // Parsing without exceptions turns an unreadable body into a discarded value, so the test
        // fails on its comparisons and does not stop on a throw.
        return json::parse(reply.body, nullptr, false);
    }

    /// A call of the demo user whose one recording is `pcm` as MP3.
    std::string callWith(const platform::av::PCMAudio& pcm) {
        // Every use rewrites the same file, and one test makes two calls before either is
        // transcribed, so addRecordedCall must have taken the audio by the time it returns.
        const auto file = dir / "fixture.mp3";
        platform::av::writeAudioFile(pcm, file, platform::av::AudioFileFormat::mp3);
        return test::addRecordedCall(*sandbox, demoUser, file, "mp3", pcm.duration()).callID;
    }

    std::int64_t demoUser = 0;
    std::string token;
};

TEST_F(SandboxTranscripts, RefusesWithoutSessionForOtherUsersAndWithoutLanguageOrFormat) {
    const std::string other = appapi::createSession(*sandbox, appapi::createUser(*sandbox, "+15555550199"));
    for (const char* method : {"GET", "POST"}) {
        EXPECT_EQ(send(method, "demo-call-01", "[]", "en-US", "aws-simplified", "").status, 401) << method;
        // Someone else's call answers 404 just as an unknown id does, so the status does not tell
        // the two apart.
        EXPECT_EQ(send(method, "demo-call-01", "[]", "en-US", "aws-simplified", other).status, 404) << method;
        EXPECT_EQ(send(method, "no-such-call", "[]").status, 404) << method;
    }
    // A language left out and one sent empty are refused alike; the two format checks below pair a
    // missing header with an unsupported value.
    EXPECT_EQ(send("GET", "demo-call-01", {}, std::nullopt).status, 400);
    EXPECT_EQ(send("GET", "demo-call-01", {}, "").status, 400);
    EXPECT_EQ(send("GET", "demo-call-01", {}, "en-US", std::nullopt).status, 400);
    EXPECT_EQ(send("GET", "demo-call-01", {}, "en-US", "plain").status, 400);
    // None of the refusals started a transcript.
    EXPECT_FALSE(sandbox->database().queryOne("SELECT 1 FROM app_transcriptions"));
}

TEST_F(SandboxTranscripts, AnswersEveryStatusInTheWireFormat) {
    const std::string lines = R"([{"start_time":0.5,"end_time":1.5,"speaker":0,"speaker_label":"spk_0","transcript":"hi"}])";
    struct Case {
        const char* status;
        bool hasData;
    };
    for (const Case c : {Case{"pending", false}, Case{"failed", false}, Case{"completed", true},
                         Case{"started", true}, Case{"processing", true}}) {
        // Writes the state straight into the database, as started and processing could hardly be
        // caught while a real worker runs.
        test::setTranscript(*sandbox, "demo-call-02", c.status, lines, "tr-9");
        auto reply = fetch("demo-call-02");
        EXPECT_EQ(reply["status"], c.status);
        EXPECT_EQ(reply.contains("data"), c.hasData) << c.status;
        // Pending and failed replies end here: indexing a missing data field would insert a null
        // into the reply and compare against that.
        if (!c.hasData) continue;
        EXPECT_EQ(reply["data"]["transcription_id"], "tr-9");
        EXPECT_EQ(reply["data"]["call_id"], "demo-call-02");
        EXPECT_EQ(reply["data"]["date_created"], "2026-12-02T10:00:00Z");
        EXPECT_EQ(reply["data"]["transcription"], json::parse(lines));
    }
}

TEST_F(SandboxTranscripts, MakesATranscriptOfWhatWasSaidWithEveryWordTimedOffTheRequestThread) {
    const auto cards = platform::speech::recordedSpeech(platform::speech::SpeechCorpus::cards);
    // The test picks clips by position, 0 and 2, so it needs the full set of five and is skipped
    // otherwise.
    if (cards.size() != 5) GTEST_SKIP() << "pocketsphinx-testdata is not installed";
    // "ten of clubs", two seconds of silence, "seven of clubs".
    auto pcm = platform::av::PCMAudio::silence(0.5, 16000);
    // Clips are decoded at 16000, the rate of the silence they are joined to. The two seconds put
    // between them are what should split the speech into two lines.
    pcm.append(platform::av::decodeAudioFile(cards[0].file, 16000));
    pcm.append(platform::av::PCMAudio::silence(2.0, 16000));
    pcm.append(platform::av::decodeAudioFile(cards[2].file, 16000));
    const std::string callID = callWith(pcm);

    // The answer comes before any recognition has finished, which shows that the work is not done
    // within the request.
    EXPECT_EQ(fetch(callID), json({{"status", "pending"}}));
    // Without this wait the next fetch could still find the transcript pending.
    sandbox->waitForBackgroundWork();
    auto reply = fetch(callID);
    ASSERT_EQ(reply["status"], "completed") << reply.dump();
    const auto& lines = reply["data"]["transcription"];
    // Two phrases parted by two seconds of silence, in order, with the words said.
    ASSERT_EQ(lines.size(), 2u) << lines.dump();
    EXPECT_EQ(lines[0]["transcript"], "ten of clubs");
    EXPECT_EQ(lines[1]["transcript"], "seven of clubs");
    // Carries each line's end over to the next one, so the loop checks order and absence of
    // overlap together; starting from 0 also rules out negative times.
    double previousEnd = 0;
    for (const auto& line : lines) {
        EXPECT_GE(line["start_time"].get<double>(), previousEnd);
        EXPECT_LT(line["start_time"].get<double>(), line["end_time"].get<double>());
        EXPECT_LE(line["end_time"].get<double>(), pcm.duration() + 0.05);
        EXPECT_EQ(line["speaker"], 0);
        previousEnd = line["end_time"].get<double>();
    }
    // The gap was made two seconds long; asking for one leaves room for the recogniser to place
    // the edges of the words a little off.
    EXPECT_GE(lines[1]["start_time"].get<double>() - lines[0]["end_time"].get<double>(), 1.0);
    // Every word with its times, beside the lines, within the lines' spans.
    const auto& words = reply["words"];
    ASSERT_EQ(words.size(), 6u) << words.dump();
    std::string said;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const auto& w = words[i];
        said += (i ? " " : "") + w["word"].get<std::string>();
        // Three words belong to each line: index 2, "clubs", still falls in the first, and index
        // 3, "seven", in the second.
        const auto& line = lines[i < 3 ? 0 : 1];
        EXPECT_GE(w["starts"].get<double>(), line["start_time"].get<double>() - 1e-9);
        EXPECT_LE(w["ends"].get<double>(), line["end_time"].get<double>() + 1e-9);
        // The tolerance covers floating-point rounding only; the duration has to be the difference
        // of the two times.
        EXPECT_NEAR(w["ends"].get<double>() - w["starts"].get<double>(), w["duration"].get<double>(), 1e-9);
    }
    EXPECT_EQ(said, "ten of clubs seven of clubs");
    // The call's own status follows.
    auto status = sandbox->database().queryOne("SELECT transcription_status FROM app_calls WHERE id = ?", {callID});
    EXPECT_EQ(Database::text((*status)[0]), "completed");

    // An edit of the lines keeps the words.
    EXPECT_EQ(send("POST", callID, R"([{"start_time":0.5,"end_time":1.5,"transcript":"ten of hearts"}])").status, 200);
    // The edit changed clubs to hearts in the lines, yet the words must equal those of the earlier
    // reply, which this reference still points into.
    EXPECT_EQ(fetch(callID)["words"], words);
}

TEST_F(SandboxTranscripts, ACallSpokenIntoThePhoneLineGetsATranscriptOfItsWords) {
    const auto clips = platform::speech::recordedSpeech(platform::speech::SpeechCorpus::librivox);
    if (clips.size() != 5) GTEST_SKIP() << "pocketsphinx-testdata is not installed";
    const auto& clip = clips[1];  // "he was not an ill disposed young man"
    auto line = placeCall(*sandbox, std::string(appapi::demoPhoneNumber), "+18885550142");
    ASSERT_TRUE(line);
    auto stored = endCall(*sandbox, *line, 5, clip.file);
    ASSERT_TRUE(stored) << stored.error();

    // The result is dropped because this fetch only serves to start the transcript.
    fetch(stored->callID);
    sandbox->waitForBackgroundWork();
    const auto reply = fetch(stored->callID);
    ASSERT_EQ(reply["status"], "completed") << reply.dump();
    std::string heard;
    for (const auto& w : reply["words"]) {
        heard += w["word"].get<std::string>() + " ";
        EXPECT_GE(w["starts"].get<double>(), 0.5) << "after the line's beep";
        EXPECT_LE(w["ends"].get<double>(), stored->duration + 0.01);
    }
    const auto score = platform::speech::alignWords(clip.reference, heard);
    // The reference has eight words, so three errors give 0.375 and pass, while four give 0.5 and
    // fail. The recogniser need not be perfect for the test to hold.
    EXPECT_LE(score.rate(), 0.4) << heard;
    std::string lines;
    for (const auto& l : reply["data"]["transcription"]) lines += l["transcript"].get<std::string>() + " ";
    // Both strings put a space after every item, so they match only when the lines hold the same
    // words in the same order as the word list.
    EXPECT_EQ(lines, heard);
}

TEST_F(SandboxTranscripts, SilenceGivesNoLinesUnreadableAudioFailsAndAnotherLanguageFailsUntilAskedInEnglish) {
    const auto cards = platform::speech::recordedSpeech(platform::speech::SpeechCorpus::cards);
    if (cards.size() != 5) GTEST_SKIP() << "pocketsphinx-testdata is not installed";
    const std::string silent = callWith(platform::av::PCMAudio::silence(2.0, 16000));
    const auto junk = dir / "junk.mp3";
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // it is added as a recording.
    std::ofstream(junk) << "this is not audio";
    const std::string broken = test::addRecordedCall(*sandbox, demoUser, junk, "mp3", 3).callID;
    const std::string spoken = callWith(platform::av::decodeAudioFile(cards[3].file, 16000));  // "five five"

    fetch(silent);
    fetch(broken);
    fetch(spoken, "de-DE");
    // One wait covers all three transcripts started above.
    sandbox->waitForBackgroundWork();

    auto quiet = fetch(silent);
    // Hearing nothing is a result, not a failure: the transcript is completed, with empty lines
    // and empty words.
    EXPECT_EQ(quiet["status"], "completed");
    EXPECT_EQ(quiet["data"]["transcription"], json::array());
    EXPECT_EQ(quiet["words"], json::array());
    EXPECT_EQ(fetch(broken), json({{"status", "failed"}}));
    // Asking again for German, or for French next, answers failed and not pending, so neither
    // starts another attempt.
    EXPECT_EQ(fetch(spoken, "de-DE"), json({{"status", "failed"}}));
    EXPECT_EQ(fetch(spoken, "fr-FR"), json({{"status", "failed"}}));

    // Asked again in a language with a recogniser, it is made anew; audio
    // that cannot be read stays failed in any language.
    EXPECT_EQ(fetch(spoken, "en-US"), json({{"status", "pending"}}));
    // This recording was already asked for in English, the default of fetch, so the language was
    // not what made it fail and it is not queued again.
    EXPECT_EQ(fetch(broken, "en-US"), json({{"status", "failed"}}));
    sandbox->waitForBackgroundWork();
    auto remade = fetch(spoken, "en-US");
    ASSERT_EQ(remade["status"], "completed") << remade.dump();
    ASSERT_EQ(remade["data"]["transcription"].size(), 1u);
    EXPECT_EQ(remade["data"]["transcription"][0]["transcript"], "five five");
    // The row first written for de-DE must now carry the language of the successful attempt.
    auto asked = sandbox->database().queryOne("SELECT lang FROM app_transcriptions WHERE call_id = ?", {spoken});
    EXPECT_EQ(Database::text((*asked)[0]), "en-US");
}

TEST_F(SandboxTranscripts, TranscriptsKeptBeforeTheWordsWereKeptAreReadWithNone) {
    // A data directory whose transcripts table has no words column yet.
    test::setTranscript(*sandbox, "demo-call-02", "completed", "[]");
    auto& db = sandbox->database();
    // Only the six columns named are copied, which drops the words. A table made from a query in
    // SQLite also has no primary key or other constraints.
    db.execute("CREATE TABLE old_transcriptions AS SELECT call_id, id, status, lang, created, lines FROM app_transcriptions");
    db.execute("DROP TABLE app_transcriptions");
    db.execute("ALTER TABLE old_transcriptions RENAME TO app_transcriptions");
    // The old sandbox is destroyed first; a plain assignment would construct the new one while the
    // old still had the folder open. The db reference above is dead from here on.
    sandbox.reset();
    sandbox = std::make_unique<Sandbox>(Options{dir, 0, true});
    sandbox->start();
    // The token made in SetUp is still accepted, as sessions are kept in the data folder and
    // outlive the restart.
    const auto reply = fetch("demo-call-02");
    EXPECT_EQ(reply["status"], "completed");
    EXPECT_EQ(reply["words"], json::array());
}

TEST_F(SandboxTranscripts, UpdateTakesAWellTypedLineArrayOfAMadeTranscript) {
    // The body is valid, so the 409 comes from the call having no transcript yet; this has to run
    // before setTranscript makes one.
    EXPECT_EQ(send("POST", "demo-call-03", "[]").status, 409);  // nothing made yet
    test::setTranscript(*sandbox, "demo-call-03", "completed", "[]");
    // Each body breaks a different rule: nothing at all, an object instead of an array, an element
    // that is no object, a time as text, a fractional speaker, a numeric transcript, and text that
    // is not JSON.
    for (const char* bad : {"", "{}", "[1]", R"([{"start_time":"1"}])", R"([{"speaker":1.5}])",
                            R"([{"transcript":3}])", "not json"}) {
        EXPECT_EQ(send("POST", "demo-call-03", bad).status, 400) << bad;
    }
    // Whole numbers are accepted as times and null as a speaker label, and the speaker may be left
    // out. The lines have to come back as they were sent.
    const std::string edited = R"([{"start_time":1,"end_time":2,"transcript":"edited","speaker_label":null}])";
    auto reply = send("POST", "demo-call-03", edited);
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(fetch("demo-call-03")["data"]["transcription"], json::parse(edited));
}

}  // namespace
