/*
 * Brings a database up to date by running named migrations in registration order and recording
 * each name in a table of the same file. migrate() first settles which names count as applied, if
 * need be by matching the tables it finds against versions built in memory, and then runs the
 * rest.
 */
#include "platform/database/DatabaseMigrator.hpp"

#include "platform/core/Fatal.hpp"

namespace platform::db {

void DatabaseMigrator::registerMigration(std::string identifier, Migration migration) {
    for (const auto& [name, _] : migrations_) {
        // Names are the primary key of the record table, so two migrations cannot share one.
        if (name == identifier) fatalError("Already registered migration: \"" + identifier + "\"");
    }
    migrations_.emplace_back(std::move(identifier), std::move(migration));
}

std::vector<std::string> DatabaseMigrator::migrations() const {
    std::vector<std::string> names;
    names.reserve(migrations_.size());
    for (const auto& [name, _] : migrations_) names.push_back(name);
    return names;
}

std::set<std::string> DatabaseMigrator::appliedMigrations(Database& db) {
    std::set<std::string> applied;
    // A file that was never migrated has no record table. That reads as nothing applied, so a
    // read-only access can ask without creating it.
    if (!db.tableExists(appliedMigrationsTable)) return applied;
    for (const Row& row : db.fetchAll("SELECT identifier FROM database_migrations")) {
        applied.insert(row.text("identifier"));
    }
    return applied;
}

bool DatabaseMigrator::hasCompletedMigrations(DatabaseQueue& queue) const {
    auto applied = queue.read([](Database& db) { return appliedMigrations(db); });
    for (const auto& [name, _] : migrations_) {
        if (!applied.contains(name)) return false;
    }
    return true;
}

UnrecognizedSchemaError::UnrecognizedSchemaError()
    : DatabaseError(SQLITE_ERROR_CODE,
                    "the database has tables but no record of its migrations, and they match no known version") {}

DatabaseMigrator::Schema DatabaseMigrator::schemaOf(Database& db) {
    Schema schema;
    // LIKE takes a bare underscore as any character, hence the escape: sqlite_sequence is left
    // out, a table called sqlitex is not. The record table is left out because migrate() creates
    // it before comparing, while the scratch database has none.
    for (const Row& row : db.fetchAll("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' "
                                      "ESCAPE '\\' AND name != 'database_migrations'")) {
        const std::string name = row.text("name");
        schema.emplace(name, db.columns(name));
    }
    return schema;
}

std::optional<std::size_t> DatabaseMigrator::versionMaking(const Schema& schema) const {
    // Each prefix of the migrations run on a scratch database in memory.
    DatabaseQueue scratch(":memory:");
    std::optional<std::size_t> version;
    for (std::size_t count = 1; count <= migrations_.size(); ++count) {
        const bool same = scratch.write([&](Database& db) {
            // The scratch database keeps its tables between rounds: round 3 adds the third
            // migration to what the first two made.
            migrations_[count - 1].second(db);
            return schemaOf(db) == schema;
        });
        // The last match wins. If the third migration changes no table or column, versions 2 and 3
        // look alike and 3 is returned.
        if (same) version = count;
    }
    return version;
}

void DatabaseMigrator::migrate(DatabaseQueue& queue) const {
    auto applied = queue.write([this](Database& db) {
        db.execute("CREATE TABLE IF NOT EXISTS database_migrations (identifier TEXT NOT NULL PRIMARY KEY)");
        auto applied = appliedMigrations(db);
        if (!applied.empty()) return applied;
        const auto schema = schemaOf(db);
        if (schema.empty()) return applied;  // a new file
        const auto version = versionMaking(schema);
        // The throw rolls back this write access, and with it the record table created above.
        if (!version) throw UnrecognizedSchemaError();
        for (std::size_t i = 0; i < *version; ++i) {
            db.execute("INSERT INTO database_migrations (identifier) VALUES (?)", {DatabaseValue(migrations_[i].first)});
            applied.insert(migrations_[i].first);
        }
        return applied;
    });
    for (const auto& [name, migration] : migrations_) {
        if (applied.contains(name)) continue;
        // The migration and its record commit together. A throw undoes both and ends the loop, and
        // the next run resumes at this migration.
        queue.write([&](Database& db) {
            migration(db);
            db.execute("INSERT INTO database_migrations (identifier) VALUES (?)", {DatabaseValue(name)});
        });
    }
}

}  // namespace platform::db
