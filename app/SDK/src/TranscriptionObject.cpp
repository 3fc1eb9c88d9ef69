/*
 * Carries a call's transcription through its three stored forms, keyed archive, keyed JSON and a
 * database table, and offers its text for display and editing. The forms differ in what they keep:
 * JSON and the table hold all five fields, while the archive holds the uuid, the plain text and
 * the transcription data. The object has two copies of that data, and both text methods work on
 * transcriptionData, leaving tempTranscriptionData alone.
 */
#include "QuorvoSDK/TranscriptionObject.hpp"

#include <cmath>
#include <limits>
#include <mutex>

#include "ArchiveFields.hpp"
#include "DebugText.hpp"
#include "QuorvoSDK/ModelDescription.hpp"
#include "QuorvoLocalization/DateHelpers.hpp"
#include "QuorvoLocalization/Localization.hpp"
#include "platform/database/Database.hpp"
#include "platform/database/DatabaseCoding.hpp"
#include "platform/foundation/Coding.hpp"
#include "platform/foundation/JSONDecoder.hpp"
#include "platform/foundation/JSONEncoder.hpp"
#include "platform/foundation/NSKeyedUnarchiver.hpp"

namespace quorvo::sdk {
namespace {

// Registers the class during static initialization, so archives can be read without an explicit
// call to registerArchiveClass.
const bool transcriptionRegisteredAtLoad = (TranscriptionObject::registerArchiveClass(), true);

/// The speaker counted from 1, also for the largest integer.
std::string speakerNumber(std::int64_t speaker) {
    // Adding 1 to the largest signed value would overflow, which is undefined behavior, so that
    // case is added as unsigned and gives 9223372036854775808. An ordinary speaker 0 becomes "1".
    if (speaker == std::numeric_limits<std::int64_t>::max()) {
        return std::to_string(static_cast<std::uint64_t>(speaker) + 1);
    }
    return std::to_string(speaker + 1);
}

// Renders the value in the "Optional(...)" or "nil" style; description passes the result as a raw
// field because it is already formatted.
std::string printed(const std::optional<TranscriptionStatus>& status) {
    return status ? "Optional(QuorvoSDK.TranscriptionStatus." + std::string(rawValue(*status)) + ")" : "nil";
}

std::string printed(const std::optional<TranscriptionData>& data) {
    return data ? "Optional(" + data->description() + ")" : "nil";
}

}  // namespace

// ---- Word

TranscriptionObject::Word TranscriptionObject::Word::decode(platform::Decoder& decoder) {
    auto c = decoder.container();
    Word w;
    w.starts = c.decodeIfPresent<double>("starts");
    w.ends = c.decodeIfPresent<double>("ends");
    w.duration = c.decodeIfPresent<double>("duration");
    w.word = c.decodeIfPresent<std::string>("word");
    return w;
}

void TranscriptionObject::Word::encode(platform::Encoder& encoder) const {
    auto c = encoder.container();
    c.encode("starts", starts);
    c.encode("ends", ends);
    c.encode("duration", duration);
    c.encode("word", word);
}

std::string TranscriptionObject::Word::description() const {
    return debugtext::record("QuorvoSDK.TranscriptionObject.Word", {{"starts", debugtext::optional(starts)},
                                                                   {"ends", debugtext::optional(ends)},
                                                                   {"duration", debugtext::optional(duration)},
                                                                   {"word", debugtext::optional(word)}});
}

// ---- Text

std::optional<std::string> TranscriptionObject::plainText() const {
    // No data, no list or an empty list gives an absent text. A list whose lines are all skipped
    // below gives an empty string instead, so callers may need to treat both as nothing to show.
    if (!transcriptionData || !transcriptionData->transcriptions || transcriptionData->transcriptions->empty()) {
        return std::nullopt;
    }
    std::string out;
    for (const TranscriptionResult& line : *transcriptionData->transcriptions) {
        // A line needs a transcript, a start time and a speaker; if one of them is missing, the
        // whole line is left out, with no gap in the text.
        if (!line.transcript || !line.startTime) continue;
        std::string time = ui::positionalTimeText(*line.startTime);
        if (!line.speaker) continue;
        // Each line kept adds its time, its speaker label and its transcript on separate lines,
        // then a blank line, so the result also ends with a blank line.
        out += time;
        out += '\n';
        out += ui::localize(speakerLabelKey, speakerNumber(*line.speaker));
        out += '\n';
        out += *line.transcript;
        out += "\n\n";
    }
    return out;
}

// Replaces the text of one line in transcriptionData, in place and in memory only; saving is up to
// the caller. A refused edit changes nothing and calls failure before returning, while a
// successful one gives no signal.
void TranscriptionObject::updateTranscript(const std::string& transcript, std::int64_t index,
                                           const std::function<void()>& failure) {
    auto refuse = [&] {
        if (failure) failure();
    };
    if (!transcriptionData || !transcriptionData->transcriptions) return refuse();
    auto& lines = *transcriptionData->transcriptions;
    // The sign is tested before the cast, so the comparison with the unsigned size sees no
    // negative value. With three lines, indices 0 to 2 pass and 3 is refused.
    if (index < 0 || static_cast<std::uint64_t>(index) >= lines.size()) return refuse();
    auto& line = lines[static_cast<std::size_t>(index)];
    // A line without a transcript cannot be given one here; just existing text can be replaced.
    if (!line.transcript) return refuse();
    line.transcript = transcript;
}

// The cast gives null for a null pointer or an object of another class, so both compare as
// unequal.
bool TranscriptionObject::isEqual(const platform::NSCoding* other) const {
    const auto* object = dynamic_cast<const TranscriptionObject*>(other);
    return object && *object == *this;
}

std::string TranscriptionObject::description() const {
    std::vector<std::string> items;
    items.reserve(words.size());
    for (const Word& w : words) items.push_back(w.description());
    return ModelDescription("QuorvoSDK.TranscriptionObject")
               .field("uuid", uuid)
               .rawField("status", printed(status))
               .rawField("words", debugtext::list(items))
               .rawField("transcriptionData", printed(transcriptionData))
               .rawField("tempTranscriptionData", printed(tempTranscriptionData))
               .text();
}

// ---- Keyed archive

void TranscriptionObject::registerArchiveClass() {
    static std::once_flag once;
    std::call_once(once, [] { platform::NSKeyedUnarchiver::registerClass<TranscriptionObject>(); });
}

// Writes the uuid, the plain text and the transcription data; status, words and
// tempTranscriptionData are not archived. The "text" entry is derived from the lines, and init
// does not read it back.
void TranscriptionObject::encode(platform::NSCoder& coder) const {
    coder.encode(archive::value(uuid), "uuid");
    coder.encode(archive::value(plainText()), "text");
    try {
        // The data is stored as JSON bytes inside the archive. Just an EncodingError is absorbed,
        // in which case the uuid and text written above still stand.
        coder.encode(platform::JSONEncoder().encode(transcriptionData), "transcriptionData");
    } catch (const platform::EncodingError&) {
        // Not archivable (a non-finite time): the key is left out.
    }
}

// Rebuilds an object from what encode archived, so status stays absent and words stays empty after
// a round trip.
std::shared_ptr<TranscriptionObject> TranscriptionObject::init(const platform::NSCoder& coder) {
    auto object = std::make_shared<TranscriptionObject>();
    object->uuid = archive::text(coder, "uuid");
    if (auto bytes = coder.decodeData("transcriptionData")) {
        try {
            // Decoded as an optional to match encode, which serializes the optional itself, so
            // absent data can be read back as absent.
            auto data = platform::JSONDecoder().decode<std::optional<TranscriptionData>>(*bytes);
            // Both copies start from the same decoded data; a later updateTranscript changes the
            // first and leaves the second as it was loaded.
            object->transcriptionData = data;
            object->tempTranscriptionData = data;
        } catch (const platform::DecodingError&) {
            // Unreadable transcript data leaves both copies absent.
        }
    }
    return object;
}

// ---- Keyed JSON

void TranscriptionObject::encode(platform::Encoder& encoder) const {
    auto c = encoder.container();
    c.encode("uuid", uuid);
    c.encode("status", status);
    c.encode("words", words);
    c.encode("transcriptionData", transcriptionData);
    c.encode("tempTranscriptionData", tempTranscriptionData);
}

TranscriptionObject TranscriptionObject::decode(platform::Decoder& decoder) {
    auto c = decoder.container();
    TranscriptionObject object;
    object.uuid = c.decodeIfPresent<std::string>("uuid");
    object.status = c.decodeIfPresent<TranscriptionStatus>("status");
    // The one required key: a missing or null "words" fails the decode, while the other fields may
    // be absent.
    object.words = c.decode<std::vector<Word>>("words");
    object.transcriptionData = c.decodeIfPresent<TranscriptionData>("transcriptionData");
    object.tempTranscriptionData = c.decodeIfPresent<TranscriptionData>("tempTranscriptionData");
    return object;
}

// ---- Table "transcriptionObject"

void TranscriptionObject::insert(platform::db::Database& db, const TranscriptionObject& object) {
    using platform::db::DatabaseCoding;
    using platform::db::DatabaseValue;
    // Stored as the status's raw text, or as a null value when there is no status; fetchOne maps
    // the text back.
    const DatabaseValue status =
        object.status ? DatabaseValue(std::string(rawValue(*object.status))) : DatabaseValue();
    db.execute(
        "INSERT INTO \"transcriptionObject\" (\"uuid\", \"status\", \"words\", \"transcriptionData\", "
        "\"tempTranscriptionData\") VALUES (?, ?, ?, ?, ?)",
        {DatabaseValue(object.uuid), status, DatabaseCoding::json(object.words),
         DatabaseCoding::json(object.transcriptionData), DatabaseCoding::json(object.tempTranscriptionData)});
}

// Loads the object stored under a uuid, or null if there is no such row. If several rows share the
// uuid, one of them is returned, and the query sets no order to say which.
std::shared_ptr<TranscriptionObject> TranscriptionObject::fetchOne(platform::db::Database& db,
                                                                   const std::string& uuid) {
    auto row = db.fetchOne(
        "SELECT \"uuid\", \"status\", \"words\", \"transcriptionData\", \"tempTranscriptionData\" "
        "FROM \"transcriptionObject\" WHERE \"uuid\" = ? LIMIT 1",
        {uuid});
    if (!row) return nullptr;
    auto object = std::make_shared<TranscriptionObject>();
    object->uuid = row->optionalText("uuid");
    // A null column skips the conversion and leaves the status absent.
    if (auto status = row->optionalText("status")) object->status = transcriptionStatusFromText(*status);
    // Read as a required value, unlike the two transcription columns below, which may be null.
    object->words = row->json<std::vector<Word>>("words");
    object->transcriptionData = row->optionalJSON<TranscriptionData>("transcriptionData");
    object->tempTranscriptionData = row->optionalJSON<TranscriptionData>("tempTranscriptionData");
    return object;
}

// Has no WHERE clause, so it empties the table for all uuids; the table itself remains.
void TranscriptionObject::deleteAll(platform::db::Database& db) { db.execute("DELETE FROM \"transcriptionObject\""); }

}  // namespace quorvo::sdk
