// The access numbers of the recording line: the legacy command
// "get_access_numbers" of "/api/" (no session needed), answered from the
// table app_access_numbers in its stored order.
#include "platform/foundation/NlohmannJSON.hpp"

#include "routes/AppApi.hpp"
#include "sandbox/Router.hpp"

namespace quorvo::sandbox::appapi {
namespace {

// One row to seed. The two flags are 64-bit integers, 0 or 1, because their columns are INTEGER.
struct SeedNumber {
    const char* did;
    const char* country;
    const char* title;
    const char* description;
    std::int64_t autoSelect;
    std::int64_t requireEdit;
};

// The order here becomes the stored position, and so the order of the reply.
constexpr SeedNumber seedNumbers[] = {
    {"+18885550142", "US", "United States", "Toll free", 1, 0},
    {"+12125550187", "US", "United States", "New York", 0, 0},
    {"+442079460913", "GB", "United Kingdom", "London", 0, 0},
    {"+4930555501234", "DE", "Germany", "Berlin", 0, 1},
    {"+33155550147", "FR", "France", "Paris", 0, 0},
};

// Can run again on the same database: the table is created only when absent and filled only when
// empty. A change to seedNumbers therefore does not reach a table that already has rows.
void migrateAppApiAccessNumbers(Sandbox& sandbox) {
    auto& db = sandbox.database();
    db.execute(
        "CREATE TABLE IF NOT EXISTS app_access_numbers ("
        " position INTEGER PRIMARY KEY,"
        " did TEXT, country TEXT, title TEXT, description TEXT,"
        " auto_select INTEGER, require_edit INTEGER)");
    // The recording line's numbers are the service's own data, present
    // whether or not the demo account is seeded.
    auto count = db.queryOne("SELECT COUNT(*) FROM app_access_numbers");
    if (count && Database::integer((*count)[0]) > 0) return;
    // One transaction for all rows, since a partly filled table would pass the count check above
    // and never get the rest.
    db.transaction([&] {
        // Incremented before use, so positions start at 1 and the Berlin number gets 4.
        std::int64_t position = 0;
        for (const auto& n : seedNumbers) {
            db.execute(
                "INSERT INTO app_access_numbers"
                " (position, did, country, title, description, auto_select, require_edit)"
                " VALUES (?, ?, ?, ?, ?, ?, ?)",
                {++position, n.did, n.country, n.title, n.description, n.autoSelect, n.requireEdit});
        }
    });
}

Response accessNumbers(const Request&, Sandbox& sandbox, const std::optional<Caller>&) {
    // Starts as an array so that an empty table is answered with [] and not null.
    auto list = nlohmann::json::array();
    const auto rows = sandbox.database().query(
        "SELECT did, country, title, description, auto_select, require_edit"
        " FROM app_access_numbers ORDER BY position");
    for (const auto& row : rows) {
        nlohmann::json number = nlohmann::json::object();
        // Same order as the first four selected columns, as i picks both the key and the column.
        static constexpr const char* textKeys[] = {"did", "country", "title", "description"};
        for (std::size_t i = 0; i < 4; ++i) {
            // A NULL column leaves its key out of the reply.
            if (!Database::isNull(row[i])) number[textKeys[i]] = Database::text(row[i]);
        }
        // The stored integers go out as JSON booleans: Berlin's 0 and 1 become false and true.
        if (!Database::isNull(row[4])) number["auto_select"] = Database::integer(row[4]) != 0;
        if (!Database::isNull(row[5])) number["require_edit"] = Database::integer(row[5]) != 0;
        list.push_back(std::move(number));
    }
    return legacyPass({{"access_numbers", std::move(list)}});
}

// Initialising this constant is what runs the registration at load time; false is requiresSession.
const bool registeredAppApiAccessNumbers = registerLegacyCommand("get_access_numbers", LegacyCommand{false, accessNumbers});

// No install function, because the command is reached through "/api/" and adds no route of its
// own.
QUORVO_SANDBOX_ROUTES("appapi.accessNumbers", migrateAppApiAccessNumbers, nullptr);

}  // namespace
}  // namespace quorvo::sandbox::appapi
