/*
 * Checks how a call transcript behaves as plain text, JSON, a keyed archive, a description and a
 * database row, and how editing one line affects it. Small helpers build the input values, and the
 * tests compare what comes back field by field, because object equality looks at the uuid alone.
 * The fixtures prepare process-wide state before a test body runs: first the main bundle with its
 * speaker label, then, for the table tests, the shared database and its queue. The forms differ on
 * purpose in what they keep and how they fail, so a change to one of them should be checked
 * against the others.
 */
#include <gmock/gmock.h>

#include <fstream>
#include <limits>

#include "QuorvoDatabase/DatabaseManager.hpp"
#include "QuorvoSDK/TranscriptionObject.hpp"
#include "platform/database/DatabaseQueue.hpp"
#include "platform/database/RowDecodingError.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/Coding.hpp"
#include "platform/foundation/DecodingError.hpp"
#include "platform/foundation/JSONDecoder.hpp"
#include "platform/foundation/JSONEncoder.hpp"
#include "platform/foundation/NSKeyedArchiver.hpp"
#include "platform/foundation/NSKeyedUnarchiver.hpp"
#include "platform/testing/World.hpp"

namespace quorvo::sdk {
namespace {

using platform::db::Database;

// Leaves the speaker label and end time unset, which is why the expected description further down
// prints them as nil. Speakers count from 0 here but from 1 in the visible text.
TranscriptionResult line(std::optional<double> start, std::optional<std::int64_t> speaker,
                         std::optional<std::string> text) {
    TranscriptionResult r;
    r.startTime = start;
    r.speaker = speaker;
    r.transcript = std::move(text);
    return r;
}

TranscriptionData data(std::vector<TranscriptionResult> lines, std::string callID = "call-1") {
    TranscriptionData d;
    d.transcriptionID = "t-1";
    d.callID = std::move(callID);
    d.dateCreated = "2024-03-01T10:00:00Z";
    d.transcriptions = std::move(lines);
    return d;
}

// The temporary transcript holds one line and the main one two, so a test can tell which of them
// was restored. The second word has no fields set, to carry absent values through the encoders.
TranscriptionObject sample() {
    TranscriptionObject o;
    o.uuid = "call-1";
    o.status = TranscriptionStatus::completed;
    o.words = {{0.5, 1.0, 0.5, "hello"}, {std::nullopt, std::nullopt, std::nullopt, std::nullopt}};
    o.transcriptionData = data({line(1.5, 0, "Hi"), line(65, 1, "Bye")});
    o.tempTranscriptionData = data({line(1.5, 0, "Hi")});
    return o;
}

class TranscriptionObjectTest : public ::testing::Test {
protected:
    // The label format must be in place before plainText is called, since the expected "Speaker 1"
    // comes from it. The unnamed stream closes at the end of its statement, so the file is
    // complete on disk before the bundle path is set.
    void SetUp() override {
        const auto folder = world.containerRoot() / "Bundle";
        std::filesystem::create_directories(folder / "en.lproj");
        std::ofstream(folder / "en.lproj" / "Localizable.strings") << "\"label.speaker\" = \"Speaker %1$@\";\n";
        platform::Bundle::setMainBundlePath(folder);
    }
    platform::test::World world;
};

// Separates two kinds of nothing: no transcript, an absent list or an empty list gives no value,
// while a list whose lines are all skipped gives an empty string.
TEST_F(TranscriptionObjectTest, PlainTextFormatsEachExportedLine) {
    TranscriptionObject o;
    EXPECT_EQ(o.plainText(), std::nullopt);
    o.transcriptionData = data({});
    EXPECT_EQ(o.plainText(), std::nullopt);
    o.transcriptionData->transcriptions.reset();
    EXPECT_EQ(o.plainText(), std::nullopt);

    struct Case {
        TranscriptionResult line;
        std::string expected;
    };
    // Hours appear only from 3600 seconds: 65 is 1 × 60 + 5, so "01:05", and 3725 is 3600 + 2 × 60
    // + 5, so "01:02:05". A line lacking its time, text or speaker is left out. The last case
    // shows a number one above the largest signed 64-bit value, so adding 1 to the speaker must
    // not be done in that type.
    const Case cases[] = {
        {line(7, 0, "a"), "00:07\nSpeaker 1\na\n\n"},
        {line(65, 2, "b"), "01:05\nSpeaker 3\nb\n\n"},
        {line(3599, 0, "c"), "59:59\nSpeaker 1\nc\n\n"},
        {line(3600, 0, "d"), "01:00:00\nSpeaker 1\nd\n\n"},
        {line(3725, 0, "e"), "01:02:05\nSpeaker 1\ne\n\n"},
        {line(std::nullopt, 0, "no time"), ""},
        {line(1, 0, std::nullopt), ""},
        {line(1, std::nullopt, "no speaker"), ""},
        {line(1, std::numeric_limits<std::int64_t>::max(), "big"), "00:01\nSpeaker 9223372036854775808\nbig\n\n"},
    };
    for (const auto& c : cases) {
        o.transcriptionData = data({c.line});
        EXPECT_EQ(o.plainText(), c.expected) << c.expected;
    }
    // A skipped line leaves no gap, and it does not shift the numbering, because the label follows
    // the line's own speaker value: speaker 1 still reads "Speaker 2".
    o.transcriptionData = data({line(1, 0, "x"), line(std::nullopt, 1, "skipped"), line(2, 1, "y")});
    EXPECT_EQ(o.plainText(), "00:01\nSpeaker 1\nx\n\n00:02\nSpeaker 2\ny\n\n");
}

TEST_F(TranscriptionObjectTest, UpdateTranscriptChangesOnlyAnExistingLineText) {
    struct Case {
        std::int64_t index;
        bool refused;
    };
    // With two lines, -1 and 2 lie just outside the list. Index 1 is in range but its line has no
    // text, and it is refused too: an update replaces a text and never adds one.
    for (auto [index, refused] : {Case{-1, true}, Case{2, true}, Case{1, true}, Case{0, false}}) {
        TranscriptionObject o;
        o.transcriptionData = data({line(1, 0, "old"), line(2, 0, std::nullopt)});
        o.tempTranscriptionData = o.transcriptionData;
        int failures = 0;
        o.updateTranscript("new", index, [&] { ++failures; });
        EXPECT_EQ(failures, refused ? 1 : 0) << index;
        EXPECT_EQ((*o.transcriptionData->transcriptions)[0].transcript, refused ? "old" : "new") << index;
        // The temporary transcript starts as an equal copy and must keep the old text even when
        // the update succeeds.
        EXPECT_EQ((*o.tempTranscriptionData->transcriptions)[0].transcript, "old");
    }
    TranscriptionObject empty;
    int failures = 0;
    empty.updateTranscript("x", 0, [&] { ++failures; });
    empty.transcriptionData = TranscriptionData{};
    empty.updateTranscript("x", 0, [&] { ++failures; });
    empty.updateTranscript("x", 0);  // no callback given: nothing to call
    // The two counted failures are the object without a transcript and the transcript without a
    // line list.
    EXPECT_EQ(failures, 2);
}

TEST_F(TranscriptionObjectTest, KeyedJSONRoundTripsAndRequiresWords) {
    const TranscriptionObject o = sample();
    const std::string json = platform::JSONEncoder().encodeToString(o);
    auto back = platform::JSONDecoder().decode<TranscriptionObject>(json);
    EXPECT_EQ(back.uuid, o.uuid);
    EXPECT_EQ(back.status, o.status);
    EXPECT_EQ(back.words, o.words);
    EXPECT_EQ(back.transcriptionData, o.transcriptionData);
    EXPECT_EQ(back.tempTranscriptionData, o.tempTranscriptionData);

    // Absent optional fields are omitted rather than written as null, but the word list is written
    // even when empty, because decoding fails without it.
    EXPECT_EQ(platform::JSONEncoder().encodeToString(TranscriptionObject{}), "{\"words\":[]}");
    EXPECT_THROW(platform::JSONDecoder().decode<TranscriptionObject>("{\"uuid\":\"x\"}"), platform::DecodingError);
    EXPECT_THROW(platform::JSONDecoder().decode<TranscriptionObject>("{\"words\":[],\"status\":3}"),
                 platform::DecodingError);
    // An unrecognised status string becomes unknown, whereas a status of the wrong JSON type, such
    // as 3 above, throws. A word with no keys is still counted as a word.
    auto odd = platform::JSONDecoder().decode<TranscriptionObject>("{\"words\":[{}],\"status\":\"processing\"}");
    EXPECT_EQ(odd.status, TranscriptionStatus::unknown);
    EXPECT_EQ(odd.words.size(), 1u);
}

TEST_F(TranscriptionObjectTest, TranscriptDataNeedsItsKeysAndReadsAMistypedLineListAsNone) {
    const char* ok = R"({"transcription_id":"t","call_id":"c","date_created":"d",
                         "transcription":[{"start_time":1,"speaker":0,"speaker_label":"spk_0","end_time":2,"transcript":"x"}]})";
    auto d = platform::JSONDecoder().decode<TranscriptionData>(ok);
    ASSERT_TRUE(d.transcriptions);
    EXPECT_EQ((*d.transcriptions)[0].speakerLabel, "spk_0");
    EXPECT_EQ((*d.transcriptions)[0].endTime, 2.0);
    // A missing key throws, and so does a null line list, unlike a list of the wrong type. A
    // mistyped call_id throws as well, so the leniency covers the line list only.
    const char* bad[] = {
        R"({"call_id":"c","date_created":"d","transcription":[]})",
        R"({"transcription_id":"t","call_id":"c","date_created":"d"})",
        R"({"transcription_id":"t","call_id":"c","date_created":"d","transcription":null})",
        R"({"transcription_id":"t","call_id":3,"date_created":"d","transcription":[]})",
    };
    for (const char* json : bad) {
        EXPECT_THROW(platform::JSONDecoder().decode<TranscriptionData>(json), platform::DecodingError) << json;
    }
    // A line list of the wrong type leaves the list absent; the rest is read.
    const char* mistyped[] = {
        R"({"transcription_id":"t","call_id":"c","date_created":"d","transcription":{}})",
        R"({"transcription_id":"t","call_id":"c","date_created":"d","transcription":"x"})",
        R"({"transcription_id":"t","call_id":"c","date_created":"d","transcription":[{"start_time":"1"}]})",
    };
    for (const char* json : mistyped) {
        auto data = platform::JSONDecoder().decode<TranscriptionData>(json);
        EXPECT_FALSE(data.transcriptions) << json;
        EXPECT_EQ(data.callID, "c") << json;
    }
}

TEST_F(TranscriptionObjectTest, ArchiveKeepsUuidAndTranscriptAndLosesStatusAndWords) {
    auto original = std::make_shared<TranscriptionObject>(sample());
    const platform::Data bytes = platform::NSKeyedArchiver::archivedData(original);
    auto back = platform::NSKeyedUnarchiver::unarchivedObject<TranscriptionObject>(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->uuid, "call-1");
    EXPECT_EQ(back->transcriptionData, original->transcriptionData);
    // The temporary transcript comes back as a copy of the main one, with two lines instead of the
    // single line it had before archiving.
    EXPECT_EQ(back->tempTranscriptionData, original->transcriptionData);
    EXPECT_EQ(back->status, std::nullopt);
    EXPECT_TRUE(back->words.empty());

    platform::NSCoder coder;
    original->encode(coder);
    // The archive also carries the rendered text under its own key.
    EXPECT_EQ(coder.decodeString("text"), original->plainText());

    // Values of the wrong kind leave the defaults.
    platform::NSCoder odd;
    odd.encode(platform::ArchiveValue(7), "uuid");
    odd.encode(platform::Data::fromString("{not json"), "transcriptionData");
    auto fromOdd = TranscriptionObject::init(odd);
    EXPECT_EQ(fromOdd->uuid, std::nullopt);
    EXPECT_EQ(fromOdd->transcriptionData, std::nullopt);
    EXPECT_EQ(fromOdd->tempTranscriptionData, std::nullopt);
}

TEST_F(TranscriptionObjectTest, EqualityIsByUuidAndDescriptionListsTheFields) {
    TranscriptionObject a, b;
    // Two objects without a uuid count as equal. Once the uuids match, a differing status does not
    // matter.
    EXPECT_TRUE(a.isEqual(&b));
    b.uuid = "x";
    EXPECT_FALSE(a.isEqual(&b));
    a.uuid = "x";
    a.status = TranscriptionStatus::failed;
    EXPECT_TRUE(a.isEqual(&b));
    EXPECT_FALSE(a.isEqual(nullptr));
    // A foreign codable type can be passed to the comparison, which must answer false for it.
    struct Other : platform::NSCoding {
        std::string archiveClassName() const override { return "Other"; }
        void encode(platform::NSCoder&) const override {}
    } other;
    EXPECT_FALSE(a.isEqual(&other));

    TranscriptionObject o;
    o.uuid = "c";
    o.status = TranscriptionStatus::pending;
    o.words = {{1.0, std::nullopt, 0.25, "hi"}};
    o.transcriptionData = data({line(1.5, 0, "x")});
    EXPECT_EQ(o.description(),
              "***** QuorvoSDK.TranscriptionObject *****\n{\n"
              "    uuid: Optional(\"c\")\n"
              "    status: Optional(QuorvoSDK.TranscriptionStatus.pending)\n"
              "    words: [QuorvoSDK.TranscriptionObject.Word(starts: Optional(1.0), ends: nil, duration: "
              "Optional(0.25), word: Optional(\"hi\"))]\n"
              "    transcriptionData: Optional(QuorvoSDK.TranscriptionData(transcriptionID: Optional(\"t-1\"), "
              "callID: Optional(\"call-1\"), dateCreated: Optional(\"2024-03-01T10:00:00Z\"), transcriptions: "
              "Optional([QuorvoSDK.TranscriptionResult(startTime: Optional(1.5), speaker: Optional(0), speakerLabel: "
              "nil, endTime: nil, transcript: Optional(\"x\"))])))\n"
              "    tempTranscriptionData: nil\n}");
}

class TranscriptionTableTest : public TranscriptionObjectTest {
protected:
    void SetUp() override {
        // This override replaces the base set-up, so it has to call it explicitly. The queue is
        // fetched only after the database has been set up.
        TranscriptionObjectTest::SetUp();
        db::DatabaseManager::setupDatabase();
        queue = db::DatabaseManager::shared().dbQueue();
    }
    std::shared_ptr<platform::db::DatabaseQueue> queue;
};

// Both objects share the uuid "call-1", so the second insert replaces the first row completely:
// the temporary transcript ends up absent and is not carried over from the first.
TEST_F(TranscriptionTableTest, RowsRoundTripAndReplaceByUuid) {
    TranscriptionObject first = sample();
    TranscriptionObject second = sample();
    second.status = TranscriptionStatus::started;
    second.tempTranscriptionData.reset();
    queue->write([&](Database& db) {
        TranscriptionObject::insert(db, first);
        TranscriptionObject::insert(db, second);
    });
    queue->read([&](Database& db) {
        EXPECT_EQ(db.fetchAll("SELECT * FROM transcriptionObject").size(), 1u);
        // The text column stays null in a row, although the object has plain text and its archive
        // stores it.
        EXPECT_TRUE(db.fetchOne("SELECT text FROM transcriptionObject")->value("text")->isNull());
        auto back = TranscriptionObject::fetchOne(db, "call-1");
        ASSERT_TRUE(back);
        EXPECT_EQ(back->status, TranscriptionStatus::started);
        EXPECT_EQ(back->words, second.words);
        EXPECT_EQ(back->transcriptionData, second.transcriptionData);
        EXPECT_EQ(back->tempTranscriptionData, std::nullopt);
        EXPECT_EQ(TranscriptionObject::fetchOne(db, "other"), nullptr);
    });
    queue->write([](Database& db) {
        // The recording row is there to prove that deleteAll empties the transcript table and no
        // other.
        db.execute("INSERT INTO recording (id, created, duration, fileType, recordingType) VALUES ('r', '', 1, 'm4a', "
                   "'voiceRecording')");
        TranscriptionObject::deleteAll(db);
    });
    queue->read([](Database& db) {
        EXPECT_EQ(db.fetchAll("SELECT * FROM transcriptionObject").size(), 0u);
        EXPECT_EQ(db.fetchAll("SELECT * FROM recording").size(), 1u);
    });
}

TEST_F(TranscriptionTableTest, UndecodableRowsAreTypedErrors) {
    // Raw SQL puts in values that an ordinary insert of an object would not produce: null words,
    // cut-off JSON, and a transcript without its "transcription" key.
    queue->write([](Database& db) {
        db.execute("INSERT INTO transcriptionObject (uuid, words) VALUES ('null-words', NULL)");
        db.execute("INSERT INTO transcriptionObject (uuid, words) VALUES ('bad-words', '{')");
        db.execute("INSERT INTO transcriptionObject (uuid, words, transcriptionData) VALUES ('no-lines', '[]', ?)",
                   {R"({"transcription_id":"t","call_id":"c","date_created":"d"})"});
    });
    queue->read([](Database& db) {
        for (const char* id : {"null-words", "bad-words", "no-lines"}) {
            // A stored row that cannot be decoded throws the row error, while an unknown uuid
            // gives a null result, so callers can tell damaged from absent.
            EXPECT_THROW(TranscriptionObject::fetchOne(db, id), platform::db::RowDecodingError) << id;
        }
    });
}

}  // namespace
}  // namespace quorvo::sdk
