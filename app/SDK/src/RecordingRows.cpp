// The row operations of `Recording` on the local table "recording". Every
// value is bound to a parameter; a row reads back as the JSON object of its
// columns would decode (unknown enumeration texts take their fallbacks).
#include "QuorvoSDK/ApiError.hpp"
#include "QuorvoSDK/Recording.hpp"
#include "platform/database/Database.hpp"
#include "platform/database/DatabaseCoding.hpp"

namespace quorvo::sdk {
namespace {

using platform::db::Database;
using platform::db::DatabaseCoding;
using platform::db::DatabaseValue;
using platform::db::Column;
using platform::db::Row;

constexpr std::string_view missingRecordingMessage = "Can't find recording";

// Eleven placeholders, bound by position: the id, the nine of values(), then the owner. A new
// column must take the same place here, in updateSQL and in values().
constexpr std::string_view insertSQL =
    "INSERT INTO \"recording\" (\"id\", \"created\", \"dateCreated\", \"service_id\", \"uri\", \"label\", "
    "\"duration\", \"fileType\", \"recordingType\", \"memoCategories\", \"owner\") "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
// The nine of values() come first and the id last, for the WHERE clause.
constexpr std::string_view updateSQL =
    "UPDATE \"recording\" SET \"created\" = ?, \"dateCreated\" = ?, \"service_id\" = ?, \"uri\" = ?, \"label\" = ?, "
    "\"duration\" = ?, \"fileType\" = ?, \"recordingType\" = ?, \"memoCategories\" = ? WHERE \"id\" = ?";
constexpr std::string_view selectByIDSQL = "SELECT * FROM \"recording\" WHERE \"id\" = ? LIMIT 1";

/// The column values after "id" and before "owner", in the order of both
/// statements (an update keeps the row's owner).
Database::Arguments values(const Recording& r) {
    // An absent recordingType is bound as a default DatabaseValue and not as an empty text, which
    // fromRow would read back as phoneRecording.
    return {r.created,
            DatabaseCoding::date(r.dateCreated),
            r.serviceID,
            r.uri,
            DatabaseValue(r.label),
            r.duration,
            std::string(rawValue(r.filetype)),
            r.recordingType ? DatabaseValue(std::string(rawValue(*r.recordingType))) : DatabaseValue(),
            DatabaseCoding::json(r.memoCategories)};
}

/// The columns a recording reads, found once for all the rows of a statement.
struct RecordingColumns {
    Column id{"id"}, created{"created"}, serviceID{"service_id"}, uri{"uri"}, duration{"duration"},
        filetype{"filetype"}, recordingType{"recordingType"}, dateCreated{"dateCreated"}, label{"label"},
        memoCategories{"memoCategories"}, owner{"owner"};
};

// Members without a column here, such as isAudioProcessing, keep their defaults.
Recording fromRow(const Row& row, const RecordingColumns& c) {
    Recording r;
    r.id = row.text(c.id);
    r.created = row.text(c.created);
    r.serviceID = row.text(c.serviceID);
    r.uri = row.text(c.uri);
    r.duration = row.real(c.duration);
    r.filetype = fileTypeFromText(row.text(c.filetype));
    // A missing type stays empty, while a text that names no type becomes phoneRecording.
    if (auto type = row.optionalText(c.recordingType)) r.recordingType = recordingTypeFromText(*type);
    r.dateCreated = row.optionalDate(c.dateCreated);
    r.label = row.optionalText(c.label);
    r.memoCategories = row.optionalJSON<std::vector<std::string>>(c.memoCategories);
    r.owner = row.optionalText(c.owner);
    return r;
}

// Reads one recording by id, or throws ApiError when no row has it. updateLabel and the two memo
// category methods start here, so an unknown id stops them before they write.
Recording load(Database& db, const std::string& id) {
    auto row = db.fetchOne(selectByIDSQL, {id});
    if (!row) throw ApiError::failure(std::string(missingRecordingMessage));
    return fromRow(*row, RecordingColumns{});
}

}  // namespace

void Recording::insert(Database& db, const Recording& recording) {
    Database::Arguments arguments{recording.id};
    for (auto& v : values(recording)) arguments.push_back(std::move(v));
    arguments.emplace_back(recording.owner);
    db.execute(insertSQL, arguments);
}

// Inserts a row from the given values alone. created, serviceID and uri are not set and keep their
// member defaults, and the two processing flags live only in the object, as insertSQL has no
// column for them.
void Recording::insertLocal(Database& db, const std::string& id, platform::Date dateCreated,
                            const std::optional<std::string>& label, double duration, FileType fileType,
                            RecordingType recordingType, const std::optional<std::string>& owner) {
    Recording r;
    r.id = id;
    r.dateCreated = dateCreated;
    r.label = label;
    r.duration = duration;
    r.filetype = fileType;
    r.recordingType = recordingType;
    r.isAudioProcessing = false;
    r.isTranscriptionProcessing = false;
    r.owner = owner;
    insert(db, r);
}

// Gives one owner's recordings of one type, in descending order of dateCreated. The type is
// compared as stored text, so RecordingType::all matches rows stored as "all" and is no wildcard.
// A row without an owner is not found, since NULL equals nothing in SQL.
std::vector<Recording> Recording::fetchByType(Database& db, RecordingType type, const std::string& owner) {
    std::vector<Recording> out;
    const RecordingColumns columns;
    db.forEachRow("SELECT * FROM \"recording\" WHERE \"owner\" = ? AND \"recordingType\" = ? "
                  "ORDER BY \"dateCreated\" DESC",
                  {owner, std::string(rawValue(type))}, [&](const Row& row) { out.push_back(fromRow(row, columns)); });
    return out;
}

// Gives the rows without an owner to this one, after which fetchByType can find them, and returns
// how many changed. A second call straight after returns 0.
int Recording::adoptUnowned(Database& db, const std::string& owner) {
    db.execute("UPDATE \"recording\" SET \"owner\" = ? WHERE \"owner\" IS NULL", {owner});
    return db.changesCount();
}

bool Recording::deleteByID(Database& db, const std::string& id) {
    db.execute("DELETE FROM \"recording\" WHERE \"id\" = ?", {id});
    return db.changesCount() > 0;
}

// The owner is not part of the condition, so rows of this type go whoever owns them.
int Recording::deleteByType(Database& db, RecordingType type) {
    db.execute("DELETE FROM \"recording\" WHERE \"recordingType\" = ?", {std::string(rawValue(type))});
    return db.changesCount();
}

// Updates the row with this id or, when there is none, inserts one. The paths treat the owner
// differently: an update leaves the stored owner, an insert writes recording.owner.
void Recording::save(Database& db, const Recording& recording) {
    Database::Arguments arguments = values(recording);
    arguments.emplace_back(recording.id);
    db.execute(updateSQL, arguments);
    // The count must be read straight after the update, before another statement changes it.
    if (db.changesCount() == 0) insert(db, recording);
}

void Recording::updateLabel(Database& db, const std::string& id, const std::string& label) {
    Recording r = load(db, id);
    r.label = label;
    save(db, r);
}

void Recording::addMemoCategory(Database& db, const std::string& id, const std::string& listID,
                                const std::function<void(const Recording&)>& callback) {
    Recording r = load(db, id);
    // A recording without a list starts from an empty one, and the new ID goes last.
    auto lists = r.memoCategories.value_or(std::vector<std::string>{});
    lists.push_back(listID);
    r.memoCategories = std::move(lists);
    save(db, r);
    // Runs after the save with the changed recording, so a load or save that throws means no
    // callback.
    if (callback) callback(r);
}

void Recording::removeMemoCategory(Database& db, const std::string& id, const std::string& listID,
                                   const std::function<void(const Recording&)>& callback) {
    Recording r = load(db, id);
    auto lists = r.memoCategories.value_or(std::vector<std::string>{});
    // Drops every equal entry: removing a from [a, b, a] leaves [b]. An ID not in the list is no
    // error: the row is still saved and the callback still runs.
    std::erase(lists, listID);
    r.memoCategories = std::move(lists);
    save(db, r);
    if (callback) callback(r);
}

}  // namespace quorvo::sdk
