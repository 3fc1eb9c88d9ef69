#pragma once
// Named schema migrations. Registered migrations run in registration order,
// each at most once per database file: the names of applied migrations are
// kept in the table "database_migrations" of the file itself. Each migration
// runs in its own write transaction together with the record of its name,
// so a migration that throws leaves neither its changes nor its record, and
// the error is thrown on (later migrations do not run).
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/database/Database.hpp"
#include "platform/database/DatabaseQueue.hpp"

namespace platform::db {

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
    /// Whether every registered migration is applied.
    bool hasCompletedMigrations(DatabaseQueue& queue) const;

private:
    std::vector<std::pair<std::string, Migration>> migrations_;
};

}  // namespace platform::db
