#pragma once
// Named schema migrations. Registered migrations run in registration order,
// each at most once per database file: the names of applied migrations are
// kept in the table "database_migrations" of the file itself. Each migration
// runs in its own write transaction together with the record of its name,
// so a migration that throws leaves neither its changes nor its record, and
// the error is thrown on (later migrations do not run).
//
// A file that has tables but no record of migrations (its record was lost,
// or another program made it) is adopted when its tables and columns are
// exactly those that the first N migrations make: those N are recorded as
// applied and the rest run. Tables that match no such state are refused
// with UnrecognizedSchemaError and the file is left as it is.
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/database/Database.hpp"
#include "platform/database/DatabaseError.hpp"
#include "platform/database/DatabaseQueue.hpp"

namespace platform::db {

/// The file has tables but no record of migrations, and they are not what
/// any prefix of the registered migrations makes.
class UnrecognizedSchemaError : public DatabaseError {
public:
    UnrecognizedSchemaError();
};

class DatabaseMigrator {
public:
    using Migration = std::function<void(Database&)>;

    static constexpr std::string_view appliedMigrationsTable = "database_migrations";

    /// Registering a name twice is a programming error (fatal).
    void registerMigration(std::string identifier, Migration migration);

    /// Runs the migrations not yet applied. Call it outside any access of
    /// the queue. Throws what a migration or the database throws.
    void migrate(DatabaseQueue& queue) const;

    /// The registered names, in order.
    std::vector<std::string> migrations() const;
    /// The names recorded as applied in the database (empty for a new file).
    static std::set<std::string> appliedMigrations(Database& db);
    /// The tables of the database other than SQLite's own and the record of
    /// migrations, with their columns.
    using Schema = std::map<std::string, std::vector<ColumnInfo>>;
    static Schema schemaOf(Database& db);
    /// How many of the registered migrations make exactly `schema` (the
    /// most, when several do), or nothing.
    std::optional<std::size_t> versionMaking(const Schema& schema) const;

    /// Whether every registered migration is applied.
    bool hasCompletedMigrations(DatabaseQueue& queue) const;

private:
    std::vector<std::pair<std::string, Migration>> migrations_;
};

}  // namespace platform::db
