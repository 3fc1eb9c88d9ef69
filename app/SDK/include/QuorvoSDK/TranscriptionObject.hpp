#pragma once
// The application's record of one call's transcript, shared by reference
// between the transcript cache, the player and the transcript screen.
// `transcriptionData` is the working copy that edits change,
// `tempTranscriptionData` the last saved copy.
//
// Forms:
//  - keyed JSON: "uuid", "status" (left out when absent), "words" (always
//    written, required when read), "transcriptionData" and
//    "tempTranscriptionData" (left out when absent);
//  - the row of the local table "transcriptionObject": the same keys as
//    columns, nested values as JSON text, absent values as NULL; the column
//    "text" is never written. A row is read back through the keyed form, so a
//    NULL "words" is a decoding error;
//  - keyed archive under "QuorvoSDKTranscriptionObject": "uuid", "text" (the
//    plain text, written only) and "transcriptionData" (its JSON bytes);
//    reading sets both copies from it and never fails. Status and words are
//    not archived.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "QuorvoSDK/TranscriptionData.hpp"
#include "QuorvoSDK/TranscriptionStatus.hpp"
#include "platform/foundation/NSCoding.hpp"

namespace platform {
class Encoder;
class Decoder;
class NSCoder;
}  // namespace platform

namespace platform::db {
class Database;
}

namespace quorvo::sdk {

class TranscriptionObject : public platform::NSCoding {
public:
    static constexpr std::string_view className = "QuorvoSDKTranscriptionObject";
    static constexpr std::string_view codingTypeName = "TranscriptionObject";
    static constexpr std::string_view tableName = "transcriptionObject";
    /// The localisation key of the speaker line of the plain text.
    static constexpr std::string_view speakerLabelKey = "label.speaker";

    /// One timed word; JSON keys are the field names, absent ones left out.
    struct Word {
        static constexpr std::string_view codingTypeName = "Word";

        std::optional<double> starts;
        std::optional<double> ends;
        std::optional<double> duration;
        std::optional<std::string> word;

        static Word decode(platform::Decoder& decoder);
        void encode(platform::Encoder& encoder) const;
        std::string description() const;

        friend bool operator==(const Word&, const Word&) = default;
    };

    /// The call whose transcript this is; the key of the row and of equality.
    std::optional<std::string> uuid;
    std::optional<TranscriptionStatus> status;
    std::vector<Word> words;
    std::optional<TranscriptionData> transcriptionData;
    std::optional<TranscriptionData> tempTranscriptionData;

    /// The transcript for export: per line with a start time, a speaker and a
    /// text, the time ("01:05", "01:02:05" from an hour on), a line feed, the
    /// localised "label.speaker" with the speaker counted from 1, a line feed,
    /// the text and two line feeds. Absent without data or lines; the empty
    /// text when every line was skipped.
    std::optional<std::string> plainText() const;

    /// Replaces the text of line `index` of `transcriptionData` in place.
    /// Calls `failure` (when given) and changes nothing when there is no
    /// data, no line list, no such line, or the line has no text.
    void updateTranscript(const std::string& transcript, std::int64_t index,
                          const std::function<void()>& failure = {});

    /// True for a TranscriptionObject with an equal `uuid` (two absent ones
    /// are equal); false for anything else, including nothing.
    bool isEqual(const platform::NSCoding* other) const;
    friend bool operator==(const TranscriptionObject& a, const TranscriptionObject& b) { return a.uuid == b.uuid; }

    /// The model objects' debug form, fields in declaration order.
    std::string description() const;

    // Keyed archive.
    std::string archiveClassName() const override { return std::string(className); }
    void encode(platform::NSCoder& coder) const override;
    static std::shared_ptr<TranscriptionObject> init(const platform::NSCoder& coder);
    static void registerArchiveClass();

    // Keyed JSON.
    void encode(platform::Encoder& encoder) const;
    static TranscriptionObject decode(platform::Decoder& decoder);

    // The table, inside an access the caller opened on the database queue.
    /// Inserts the row; a row with the same "uuid" is replaced. Throws the
    /// database's or the encoder's error.
    static void insert(platform::db::Database& db, const TranscriptionObject& object);
    /// The record of the row whose "uuid" is `uuid`, or nullptr. Throws the
    /// database's error, or RowDecodingError for a row that does not decode.
    static std::shared_ptr<TranscriptionObject> fetchOne(platform::db::Database& db, const std::string& uuid);
    /// Deletes every row.
    static void deleteAll(platform::db::Database& db);
};

}  // namespace quorvo::sdk
