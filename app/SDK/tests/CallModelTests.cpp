// The call model: decoding tables (required, optional and null keys, enum
// fallbacks, wrong types, one bad call failing its page), encoding without
// absent fields, the audio recording, the placeholder call, and the
// equality and hashing rules; the shared list of calls.
#include <gtest/gtest.h>

#include <unordered_map>

#include "platform/foundation/NlohmannJSON.hpp"

#include "QuorvoSDK/Call.hpp"
#include "QuorvoSDK/CallList.hpp"
#include "platform/foundation/JSONDecoder.hpp"
#include "platform/foundation/JSONEncoder.hpp"
#include "platform/testing/World.hpp"

using namespace quorvo::sdk;
using nlohmann::json;
using namespace std::chrono_literals;

namespace {

// The values are chosen to differ from one another, so a key decoded into the wrong field shows
// up. `created` is deliberately not ISO 8601 while `dateCreated` is, since the first stays text
// and only the second becomes a date. The inner `{"l1", "l2"}` becomes a JSON array because its
// elements are plain strings, not key/value pairs.
json fullRecording() {
    return {{"id", "r1"},        {"created", "2026-11-30 09:00"}, {"dateCreated", "2026-11-30T09:00:00Z"},
            {"service_id", "s"}, {"uri", "https://a.invalid/r1.mp3"}, {"label", "Memo"},
            {"duration", 12.5},  {"filetype", "mp3"},             {"recordingType", "voiceRecording"},
            {"memoCategories", {"l1", "l2"}}};
}

// Holds each key the call tests rely on, plus `unknown_key`, which decoding must ignore and
// encoding must not bring back. Tests take a fresh copy and change one part, so a key added here
// also has to survive the round trip in the encoding test. `json::array` keeps the one-element
// recordings list an array; a bare brace list around a single JSON value can be taken as that
// value itself.
json fullCall() {
    return {{"id", "c1"},
            {"created", "2026-12-01T10:00:00Z"},
            {"service_id", "svc"},
            {"meeting", {{"id", "m1"}, {"summary", "Weekly"}}},
            {"user_label", "Dana"},
            {"share_tag", "tag"},
            {"deleted", "2026-12-02T10:00:00Z"},
            {"recordings", json::array({fullRecording()})},
            {"transcription", {{"status", "completed"}}},
            {"categories", json::array({{{"id", "work"}}, {{"id", "family"}}})},
            {"unknown_key", 1}};
}

// The strategy applies to date fields only: `created` and `deleted` of a call and `dateCreated` of
// a recording. A recording's own `created` passes through as text.
platform::JSONDecoder isoDecoder() {
    platform::JSONDecoder decoder;
    decoder.dateDecodingStrategy = platform::DateDecodingStrategy::iso8601();
    return decoder;
}

// Goes through serialized text rather than the JSON object, so parsing is exercised together with
// the field mapping.
Call decodeCall(const json& object) { return isoDecoder().decode<Call>(object.dump()); }

// Parsing the output back makes comparisons structural: key order and spacing in the encoder's
// text don't matter.
json encoded(const Call& call) {
    platform::JSONEncoder encoder;
    encoder.dateEncodingStrategy = platform::DateEncodingStrategy::iso8601();
    return json::parse(encoder.encodeToString(call));
}

// Fields other than the id and the file type keep their defaults, so `memoCategories` is absent
// and two recordings built here compare equal whatever their ids.
Recording recordingOf(FileType type, std::string id = "r") {
    Recording r;
    r.id = std::move(id);
    r.filetype = type;
    return r;
}

class CallModel : public ::testing::Test {
protected:
    // Built anew for each test, as gtest creates one fixture object per test. The placeholder test
    // moves time forward through it; the others need no call on it.
    platform::test::World world;
};

}  // namespace

TEST_F(CallModel, AFullCallDecodesEveryFieldAndIgnoresUnknownKeys) {
    const Call call = decodeCall(fullCall());
    EXPECT_EQ(call.id, "c1");
    // 1796119200 seconds after 1970 is 2026-12-01T10:00:00Z, the text in `fullCall()`. `deleted`
    // below is exactly one day, 86400 seconds, later.
    EXPECT_EQ(call.created, platform::Date::withTimeIntervalSince1970(1796119200));
    EXPECT_EQ(call.serviceID, "svc");
    ASSERT_TRUE(call.meeting);
    EXPECT_EQ(call.meeting->id, "m1");
    EXPECT_EQ(call.meeting->summary, "Weekly");
    EXPECT_EQ(call.label, "Dana");
    EXPECT_EQ(call.shareTag, "tag");
    EXPECT_EQ(call.deleted, platform::Date::withTimeIntervalSince1970(1796119200 + 86400));
    ASSERT_TRUE(call.transcription);
    EXPECT_EQ(call.transcription->status, FileTranscriptionStatus::completed);
    ASSERT_EQ(call.categories.size(), 2u);
    EXPECT_EQ(call.categories[1].id, "family");
    ASSERT_TRUE(call.recordings);
    ASSERT_EQ(call.recordings->size(), 1u);
    const Recording& r = call.recordings->front();
    EXPECT_EQ(r.id, "r1");
    EXPECT_EQ(r.created, "2026-11-30 09:00");  // kept as sent
    EXPECT_EQ(r.dateCreated, platform::Date::withTimeIntervalSince1970(1796029200));
    EXPECT_EQ(r.serviceID, "s");
    EXPECT_EQ(r.uri, "https://a.invalid/r1.mp3");
    EXPECT_EQ(r.label, "Memo");
    EXPECT_DOUBLE_EQ(r.duration, 12.5);
    EXPECT_EQ(r.filetype, FileType::mp3);
    EXPECT_EQ(r.recordingType, RecordingType::voiceRecording);
    EXPECT_EQ(r.memoCategories, (std::vector<std::string>{"l1", "l2"}));
    EXPECT_FALSE(r.isAudioProcessing);
    EXPECT_FALSE(r.isTranscriptionProcessing);
}

TEST_F(CallModel, OptionalKeysMissingOrNullAreAbsentAndAnEmptyMeetingIsPresent) {
    json minimal{{"id", "c"}, {"created", "2026-12-01T10:00:00Z"}, {"service_id", "s"}, {"categories", json::array()}};
    // Each key is tried as null while the other five are missing, and beside it the object with
    // all six missing, so both forms must give the same absent result. `categories` stays in both
    // objects because it is required, even when empty.
    for (const char* key : {"meeting", "user_label", "share_tag", "deleted", "recordings", "transcription"}) {
        json withNull = minimal;
        withNull[key] = nullptr;
        for (const json& object : {minimal, withNull}) {
            const Call call = decodeCall(object);
            EXPECT_FALSE(call.meeting || call.label || call.shareTag || call.deleted || call.recordings ||
                         call.transcription)
                << object.dump();
            EXPECT_TRUE(call.categories.empty());
        }
    }
    // An object without keys is still a meeting: the call gets one whose id and summary are both
    // absent, unlike a null or missing `meeting`. The `label` key belongs to recordings; a call
    // reads its label from `user_label`, so it must stay absent here.
    json emptyMeeting = minimal;
    emptyMeeting["meeting"] = json::object();
    emptyMeeting["label"] = "ignored on a call";
    const Call call = decodeCall(emptyMeeting);
    ASSERT_TRUE(call.meeting);
    EXPECT_FALSE(call.meeting->id);
    EXPECT_FALSE(call.meeting->summary);
    EXPECT_FALSE(call.label);

    json recordingMinimal = fullRecording();
    for (const char* key : {"dateCreated", "label", "recordingType", "memoCategories"}) recordingMinimal.erase(key);
    // The processing flag is not read from JSON: sending true must leave it unset after decoding.
    recordingMinimal["isAudioProcessing"] = true;
    const auto r = isoDecoder().decode<Recording>(recordingMinimal.dump());
    EXPECT_FALSE(r.dateCreated || r.label || r.recordingType || r.memoCategories || r.isAudioProcessing);
}

// A text that matches no value is not an error. File type and transcription status fall back to
// `unknown`, but the recording type falls back to `phoneRecording`, so an unrecognised recording
// can't be told from a real phone recording afterwards.
TEST_F(CallModel, EnumerationTextsThatNameNoValueDecodeAsTheirFallback) {
    json object = fullCall();
    object["recordings"][0]["filetype"] = "wav";
    object["recordings"][0]["recordingType"] = "podcast";
    object["transcription"]["status"] = "processing";
    const Call call = decodeCall(object);
    EXPECT_EQ(call.recordings->front().filetype, FileType::unknown);
    EXPECT_EQ(call.recordings->front().recordingType, RecordingType::phoneRecording);
    EXPECT_EQ(call.transcription->status, FileTranscriptionStatus::unknown);

    // Matching is exact, case included: "Completed" gives `unknown` although "completed" is a
    // value, and "M4A" below does the same for file types.
    for (auto [text, type] : std::vector<std::pair<const char*, FileTranscriptionStatus>>{
             {"pending", FileTranscriptionStatus::pending}, {"started", FileTranscriptionStatus::started},
             {"failed", FileTranscriptionStatus::failed},   {"error", FileTranscriptionStatus::error},
             {"Completed", FileTranscriptionStatus::unknown}}) {
        EXPECT_EQ(fileTranscriptionStatusFromText(text), type) << text;
    }
    EXPECT_EQ(recordingTypeFromText("event"), RecordingType::event);
    EXPECT_EQ(recordingTypeFromText("all"), RecordingType::all);
    EXPECT_EQ(fileTypeFromText("flac"), FileType::flac);
    EXPECT_EQ(fileTypeFromText("M4A"), FileType::unknown);
}

TEST_F(CallModel, AMissingRequiredKeyOrAWrongTypeFailsTheWholeCall) {
    // One broken input: `change` damages a fresh full call in a single place and `kind` is the
    // error that damage must cause.
    struct Case {
        const char* name;
        std::function<void(json&)> change;
        platform::DecodingError::Kind kind;
    };
    using K = platform::DecodingError::Kind;
    // The kinds separate four situations: a required key that is missing (`keyNotFound`), one that
    // is null (`valueNotFound`), a value of the wrong JSON type (`typeMismatch`), and a value of
    // the right type whose content can't be read, such as "yesterday" for a date
    // (`dataCorrupted`). Optional keys forgive absence and null but not a wrong type, so a numeric
    // `user_label` fails the call. Enumerations likewise fall back only for unknown texts, not for
    // numbers.
    const std::vector<Case> cases{
        {"no id", [](json& c) { c.erase("id"); }, K::keyNotFound},
        {"null id", [](json& c) { c["id"] = nullptr; }, K::valueNotFound},
        {"numeric id", [](json& c) { c["id"] = 7; }, K::typeMismatch},
        {"no created", [](json& c) { c.erase("created"); }, K::keyNotFound},
        {"created not ISO 8601", [](json& c) { c["created"] = "yesterday"; }, K::dataCorrupted},
        {"created as a number", [](json& c) { c["created"] = 1796119200; }, K::typeMismatch},
        {"no service_id", [](json& c) { c.erase("service_id"); }, K::keyNotFound},
        {"no categories", [](json& c) { c.erase("categories"); }, K::keyNotFound},
        {"null categories", [](json& c) { c["categories"] = nullptr; }, K::valueNotFound},
        {"category without id", [](json& c) { c["categories"][0] = json::object(); }, K::keyNotFound},
        {"user_label a number", [](json& c) { c["user_label"] = 3; }, K::typeMismatch},
        {"meeting a string", [](json& c) { c["meeting"] = "m"; }, K::typeMismatch},
        {"meeting id a number", [](json& c) { c["meeting"]["id"] = 3; }, K::typeMismatch},
        {"recordings an object", [](json& c) { c["recordings"] = json::object(); }, K::typeMismatch},
        {"transcription without status", [](json& c) { c["transcription"] = json::object(); }, K::keyNotFound},
        {"transcription status a number", [](json& c) { c["transcription"]["status"] = 2; }, K::typeMismatch},
        {"filetype a number", [](json& c) { c["recordings"][0]["filetype"] = 1; }, K::typeMismatch},
        {"recordingType a number", [](json& c) { c["recordings"][0]["recordingType"] = 1; }, K::typeMismatch},
        {"duration a text", [](json& c) { c["recordings"][0]["duration"] = "12"; }, K::typeMismatch},
        {"recording without uri", [](json& c) { c["recordings"][0].erase("uri"); }, K::keyNotFound},
        {"memoCategories with a number", [](json& c) { c["recordings"][0]["memoCategories"][1] = 2; },
         K::typeMismatch},
    };
    for (const auto& c : cases) {
        json object = fullCall();
        c.change(object);
        // `ADD_FAILURE` records the problem without leaving the loop, so one case that wrongly
        // decodes doesn't hide the rest. Only `DecodingError` is caught; another exception type
        // would end the test as failed.
        try {
            decodeCall(object);
            ADD_FAILURE() << c.name << " decoded";
        } catch (const platform::DecodingError& error) {
            EXPECT_EQ(error.kind(), c.kind) << c.name << ": " << error.description();
        }
    }
}

TEST_F(CallModel, APageFailsAsAWholeWhenOneCallFailsAndReadsItsCursor) {
    json good = fullCall();
    json bad = fullCall();
    bad.erase("service_id");
    // The good call comes first, so the throw shows that calls already decoded are not returned as
    // a partial page.
    EXPECT_THROW(CallResponse::fromJSON(json{{"calls", {good, bad}}, {"next_cursor", "c9"}}.dump()),
                 platform::DecodingError);
    // `calls` is required and must be an array, whereas `next_cursor` may be null, as the last
    // check shows, but not a number.
    EXPECT_THROW(CallResponse::fromJSON(R"({"next_cursor":"c9"})"), platform::DecodingError);
    EXPECT_THROW(CallResponse::fromJSON(R"({"calls":{}})"), platform::DecodingError);
    EXPECT_THROW(CallResponse::fromJSON(R"({"calls":[],"next_cursor":5})"), platform::DecodingError);
    EXPECT_THROW(CallResponse::fromJSON("not json"), platform::DecodingError);

    const auto page = CallResponse::fromJSON(json{{"calls", {good, good}}, {"next_cursor", "c9"}}.dump());
    EXPECT_EQ(page.calls.size(), 2u);
    EXPECT_EQ(page.nextCursor, "c9");
    EXPECT_FALSE(CallResponse::fromJSON(R"({"calls":[],"next_cursor":null})").nextCursor);
}

TEST_F(CallModel, EncodingLeavesAbsentFieldsOutAndRoundTrips) {
    Call call;
    call.id = "c";
    call.created = platform::Date::withTimeIntervalSince1970(1796119200);
    call.serviceID = "s";
    // `categories` is written even when empty, since decoding requires the key; the absent
    // optional fields leave no key at all, not a null.
    EXPECT_EQ(encoded(call),
              (json{{"id", "c"}, {"created", "2026-12-01T10:00:00Z"}, {"service_id", "s"}, {"categories", json::array()}}));

    // Both processing flags are set, one true and one false, and neither may appear in the output.
    // The required texts and the duration are written even at their defaults. A plain encoder is
    // enough because this recording has no `dateCreated`.
    Recording r = recordingOf(FileType::m4a, "r");
    r.isAudioProcessing = true;
    r.isTranscriptionProcessing = false;
    platform::JSONEncoder encoder;
    EXPECT_EQ(json::parse(encoder.encodeToString(r)),
              (json{{"id", "r"}, {"created", ""}, {"service_id", ""}, {"uri", ""}, {"duration", 0.0},
                    {"filetype", "m4a"}}));

    const Call full = decodeCall(fullCall());
    json expected = fullCall();
    expected.erase("unknown_key");
    EXPECT_EQ(encoded(full), expected);
    const Call again = decodeCall(encoded(full));
    EXPECT_EQ(again, full);
    // Call equality ignores `created` and the recordings, so the comparison above would pass even
    // if they were lost; they are checked separately.
    EXPECT_EQ(again.created, full.created);
    EXPECT_EQ(again.recordings->front().uri, full.recordings->front().uri);
}

// List order decides, not a preference between the two types: with flac, m4a, mp3 the m4a "b" is
// chosen, and with mp3 before m4a the mp3 "c" is. An absent list, an empty one and one with only
// other types all give no recording.
TEST_F(CallModel, TheAudioRecordingIsTheFirstMP3OrM4A) {
    Call call = Call::empty();
    EXPECT_FALSE(call.audioRecording());
    call.recordings = std::vector<Recording>{};
    EXPECT_FALSE(call.audioRecording());
    call.recordings = {recordingOf(FileType::flac, "a"), recordingOf(FileType::unknown, "b")};
    EXPECT_FALSE(call.audioRecording());
    call.recordings = {recordingOf(FileType::flac, "a"), recordingOf(FileType::m4a, "b"),
                       recordingOf(FileType::mp3, "c")};
    ASSERT_TRUE(call.audioRecording());
    EXPECT_EQ(call.audioRecording()->id, "b");
    call.recordings = {recordingOf(FileType::mp3, "c"), recordingOf(FileType::m4a, "b")};
    EXPECT_EQ(call.audioRecording()->id, "c");
}

TEST_F(CallModel, ThePlaceholderCallIsCreatedNowWithNothingElse) {
    const Call first = Call::empty();
    EXPECT_EQ(first.id, "empty_call_id");
    EXPECT_EQ(first.serviceID, "service_id");
    // An exact match relies on the test clock standing still between the two readings; it moves
    // only when `advance` is called.
    EXPECT_EQ(first.created, platform::Date::now());
    EXPECT_TRUE(first.categories.empty());
    EXPECT_FALSE(first.meeting || first.label || first.shareTag || first.deleted || first.recordings ||
                 first.transcription);
    world.advance(60s);
    const Call later = Call::empty();
    EXPECT_NE(later.created, first.created);
    // Placeholders made at different times still compare equal, as they share the fixed id and
    // `created` takes no part in equality.
    EXPECT_EQ(later, first);
}

TEST_F(CallModel, CallEqualityComparesIdLabelListsMeetingIdAndTranscriptionStatusOnly) {
    const Call base = decodeCall(fullCall());
    // Changes fields that equality must ignore, all at once. The meeting keeps its id and loses
    // only its summary's match, so the calls stay equal and must therefore hash alike.
    Call other = base;
    other.created = platform::Date::withTimeIntervalSince1970(0);
    other.deleted.reset();
    other.serviceID = "other";
    other.shareTag = "other";
    other.recordings.reset();
    other.meeting->summary = "Another summary";
    EXPECT_EQ(base, other);
    EXPECT_EQ(std::hash<Call>{}(base), std::hash<Call>{}(other));

    // Each entry alters one compared field of a copy, so a field dropped from the comparison fails
    // under its own name. Order within `categories` counts, and an absent value differs from a
    // present one.
    const std::vector<std::pair<const char*, std::function<void(Call&)>>> differences{
        {"id", [](Call& c) { c.id = "c2"; }},
        {"label", [](Call& c) { c.label = "Other"; }},
        {"no label", [](Call& c) { c.label.reset(); }},
        {"list order", [](Call& c) { std::swap(c.categories[0], c.categories[1]); }},
        {"one list fewer", [](Call& c) { c.categories.pop_back(); }},
        {"meeting id", [](Call& c) { c.meeting->id = "m2"; }},
        {"meeting id absent", [](Call& c) { c.meeting->id.reset(); }},
        {"no meeting", [](Call& c) { c.meeting.reset(); }},
        {"transcription status", [](Call& c) { c.transcription->status = FileTranscriptionStatus::failed; }},
        {"no transcription", [](Call& c) { c.transcription.reset(); }},
    };
    for (const auto& [name, change] : differences) {
        Call changed = base;
        change(changed);
        EXPECT_NE(base, changed) << name;
    }

    // The hash leaves the label out, so these two unequal calls collide. That is allowed: the map
    // then settles the lookup by equality and doesn't find the relabelled call, while `other`,
    // equal to `base`, is found. Adding a field to the hash that equality ignores would break that
    // second lookup.
    Call sameIDOtherLabel = base;
    sameIDOtherLabel.label = "x";
    std::unordered_map<Call, int> byCall{{base, 1}};
    EXPECT_EQ(std::hash<Call>{}(sameIDOtherLabel), std::hash<Call>{}(base));
    EXPECT_EQ(byCall.count(sameIDOtherLabel), 0u);
    EXPECT_EQ(byCall.count(other), 1u);

    // Two meetings without ids are equal whatever their summaries.
    EXPECT_EQ((CallMeeting{std::nullopt, "a"}), (CallMeeting{std::nullopt, "b"}));
    EXPECT_NE((CallMeeting{"m", "a"}), (CallMeeting{std::nullopt, "a"}));
}

// Id, file type and duration differ here and the recordings are still equal, so `==` can't tell
// which recording is which; compare ids for that. An absent list differs from an empty one, and
// order matters.
TEST_F(CallModel, RecordingsAreEqualByTheirListsAlone) {
    Recording a = recordingOf(FileType::mp3, "a");
    Recording b = recordingOf(FileType::flac, "b");
    b.duration = 9;
    EXPECT_EQ(a, b);
    a.memoCategories = std::vector<std::string>{};
    EXPECT_NE(a, b);
    b.memoCategories = std::vector<std::string>{};
    EXPECT_EQ(a, b);
    a.memoCategories = std::vector<std::string>{"x", "y"};
    b.memoCategories = std::vector<std::string>{"y", "x"};
    EXPECT_NE(a, b);
}

// A list that grows at its end shares the calls of the shorter list it
// came from (same addresses, `sharedPrefix`), the shorter list still holds
// what it held, and a list that no longer ends where its storage does is
// appended to by a copy that leaves the other lists as they were.
TEST_F(CallModel, ACallListGrowsAtItsEndSharingItsCallsAndNeverChangesOnceMade) {
    const auto callsNamed = [](std::string prefix, int count) {
        std::vector<Call> calls;
        for (int i = 0; i < count; ++i) calls.push_back(Call{.id = prefix + std::to_string(i)});
        return calls;
    };
    const auto idsIn = [](const CallList& list) {
        std::vector<std::string> ids;
        for (const Call& call : list) ids.push_back(call.id);
        return ids;
    };
    // More calls than a storage block, so the growth crosses blocks.
    const CallList first(callsNamed("a", 300));
    // Taken before any growth, so the comparisons below show whether the calls stayed in place
    // instead of being copied elsewhere.
    const Call* firstAddress = &first[0];
    const Call* lastAddress = &first[299];
    const CallList second = first.appending(callsNamed("b", 300));
    ASSERT_EQ(second.size(), 600u);
    EXPECT_EQ(second.sharedPrefix(first), 300u);
    EXPECT_EQ(&second[0], firstAddress);
    EXPECT_EQ(&second[299], lastAddress);
    EXPECT_EQ(second[300].id, "b0");
    EXPECT_EQ(second.back().id, "b299");
    EXPECT_EQ(first.size(), 300u);
    EXPECT_EQ(first.back().id, "a299");
    const auto secondIDs = idsIn(second);
    EXPECT_EQ(std::vector<std::string>(secondIDs.begin(), secondIDs.begin() + 300), idsIn(first));

    // `first` no longer ends its storage: its own growth is a new storage.
    const CallList fork = first.appending(callsNamed("c", 2));
    EXPECT_EQ(fork.size(), 302u);
    EXPECT_EQ(fork.sharedPrefix(first), 0u);
    EXPECT_EQ(fork[300].id, "c0");
    EXPECT_EQ(second[300].id, "b0") << "the longer list over the old storage is untouched";
    EXPECT_EQ(first.size(), 300u);

    // Equality is by the calls, shared or not; nothing appended keeps the storage.
    EXPECT_EQ(fork, CallList(fork.vector()));
    EXPECT_NE(fork, second);
    // Holds even though `first` no longer ends its storage: with nothing to add, no copy is made.
    EXPECT_EQ(first.appending({}).sharedPrefix(first), 300u);
    EXPECT_TRUE(CallList().empty());
    EXPECT_EQ(CallList().appending(callsNamed("d", 1)).front().id, "d0");
    EXPECT_EQ(CallList().sharedPrefix(CallList()), 0u);

    // Calls kept apart follow the stored ones; the next list shares the
    // stored calls and places the kept ones again.
    const CallList kept = second.regrown(callsNamed("e", 2), callsNamed("late", 1));
    EXPECT_EQ(kept.size(), 603u);
    EXPECT_EQ(kept.storedCount(), 602u);
    EXPECT_EQ(kept.back().id, "late0");
    EXPECT_EQ(kept.sharedPrefix(second), 600u);
    // Calls kept apart are not carried over by `regrown`; the caller passes them again. Here
    // "late0" moves from index 602 to 603, behind the new "f0", and only the 602 stored calls are
    // shared.
    const CallList placed = kept.regrown({Call{.id = "f0"}, Call{.id = "late0"}}, {});
    EXPECT_EQ(placed.sharedPrefix(kept), 602u);
    EXPECT_EQ(placed[602].id, "f0");
    EXPECT_EQ(placed.back().id, "late0");
    EXPECT_EQ(kept.back().id, "late0") << "the list kept apart from is unchanged";
    // Unlike `regrown`, `appending` carries the kept call along: "late0" stays at index 602 and
    // "g0" follows at 603.
    const CallList grown = kept.appending(callsNamed("g", 1));
    EXPECT_EQ(idsIn(grown).back(), "g0");
    EXPECT_EQ(grown[602].id, "late0") << "appending keeps the calls kept apart in their place";
    EXPECT_EQ(kept.appending({}), kept);
}
