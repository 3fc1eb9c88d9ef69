#include "platform/database/DatabaseMigrator.hpp"

#include "platform/core/Fatal.hpp"

namespace platform::db {

void DatabaseMigrator::registerMigration(std::string identifier, Migration migration) {
    for (const auto& [name, _] : migrations_) {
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

void DatabaseMigrator::migrate(DatabaseQueue& queue) const {
    auto applied = queue.write([](Database& db) {
        db.execute("CREATE TABLE IF NOT EXISTS database_migrations (identifier TEXT NOT NULL PRIMARY KEY)");
        return appliedMigrations(db);
    });
    for (const auto& [name, migration] : migrations_) {
        if (applied.contains(name)) continue;
        queue.write([&](Database& db) {
            migration(db);
            db.execute("INSERT INTO database_migrations (identifier) VALUES (?)", {DatabaseValue(name)});
        });
    }
}

}  // namespace platform::db
