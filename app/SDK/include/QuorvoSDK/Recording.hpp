#pragma once
// One audio recording of a call. The same record is a row of the local
// table "recording" (recordings made on the device, and the lists that hold
// them). JSON keys: "id", "created" (the backend's text, never parsed),
// "dateCreated", "service_id", "uri", "label", "duration", "filetype",
// "recordingType", "memoCategories"; the two processing flags are neither
// read nor written.
//
// Two recordings are equal when their `memoCategories` are equal (both
// absent, or the same texts in the same order); no other field takes part.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "QuorvoSDK/RecordingType.hpp"
#include "platform/foundation/Date.hpp"

namespace platform {
class Encoder;
class Decoder;
}  // namespace platform

namespace platform::db {
class Database;
}

namespace quorvo::sdk {

struct Recording {
    static constexpr std::string_view codingTypeName = "Recording";
    /// The local table.
    static constexpr std::string_view tableName = "recording";

    std::string id;
    /// The backend's creation time as sent; the empty text for recordings
    /// made on the device.
    std::string created;
    /// Set for recordings made on the device.
    std::optional<platform::Date> dateCreated;
    std::string serviceID;
    /// Where the audio is downloaded from.
    std::string uri;
    std::optional<std::string> label;
    /// Seconds.
    double duration = 0;
    FileType filetype = FileType::unknown;
    std::optional<RecordingType> recordingType;
    /// The user's lists holding this voice recording, in the order added.
    std::optional<std::vector<std::string>> memoCategories;
    std::optional<bool> isAudioProcessing;
    std::optional<bool> isTranscriptionProcessing;
    /// The local table only (never in JSON): the id of the account that made
    /// the row on this device; none for rows made before rows had owners.
    std::optional<std::string> owner;

    /// Reads "id", "created", "service_id", "uri", "duration", "filetype",
    /// then the optional "recordingType", "dateCreated", "label",
    /// "memoCategories"; the first failure ends the decoding.
    static Recording decode(platform::Decoder& decoder);
    /// Absent optional fields are left out.
    void encode(platform::Encoder& encoder) const;

    friend bool operator==(const Recording& a, const Recording& b) { return a.memoCategories == b.memoCategories; }

    // Row operations on the table "recording". Each runs synchronously on an
    // open handle inside the caller's transaction; database errors (and
    // ApiError failure "Can't find recording") are thrown.

    /// Inserts the row with its `owner`; a row with the same "id" is replaced.
    static void insert(platform::db::Database& db, const Recording& recording);
    /// A row for a recording made on the device by `owner` (none while the
    /// signed-in account is not known yet): `created`, `serviceID` and `uri`
    /// empty, no lists.
    static void insertLocal(platform::db::Database& db, const std::string& id, platform::Date dateCreated,
                            const std::optional<std::string>& label, double duration, FileType fileType,
                            RecordingType recordingType, const std::optional<std::string>& owner);
    /// The rows of `type` that belong to `owner`, newest "dateCreated" first.
    static std::vector<Recording> fetchByType(platform::db::Database& db, RecordingType type, const std::string& owner);
    /// Gives every row without an owner to `owner`; how many it took.
    static int adoptUnowned(platform::db::Database& db, const std::string& owner);
    /// Whether a row was deleted.
    static bool deleteByID(platform::db::Database& db, const std::string& id);
    /// Deletes every row of `type`, whoever owns it; how many went.
    static int deleteByType(platform::db::Database& db, RecordingType type);
    static void updateLabel(platform::db::Database& db, const std::string& id, const std::string& label);
    /// The row with the same "id" ends up holding exactly these values (its
    /// owner stays; a row inserted anew takes `recording.owner`).
    static void save(platform::db::Database& db, const Recording& recording);
    /// Appends `listID` (also when already present), saves, then calls back
    /// with the saved record inside the transaction.
    static void addMemoCategory(platform::db::Database& db, const std::string& id, const std::string& listID,
                                const std::function<void(const Recording&)>& callback);
    /// Drops every entry equal to `listID` (the list is stored present, maybe
    /// empty), saves, then calls back.
    static void removeMemoCategory(platform::db::Database& db, const std::string& id, const std::string& listID,
                                   const std::function<void(const Recording&)>& callback);
};

}  // namespace quorvo::sdk
