/*
 * Checks which migrations run, in what order, and what the file holds after one fails. The
 * fixture's migrations each create a table and add their name to ran, so a test can compare what
 * was executed with what the file records. The database is a real file, so a test can close it and
 * open it again.
 */
#include <gmock/gmock.h>

#include "platform/core/Fatal.hpp"
#include "platform/database/DatabaseError.hpp"
#include "platform/database/DatabaseMigrator.hpp"
#include "platform/database/DatabaseQueue.hpp"
#include "platform/testing/World.hpp"

namespace platform::db {
namespace {

using ::testing::ElementsAre;

class DatabaseMigratorTest : public ::testing::Test {
protected:
    std::filesystem::path path() const { return world.containerRoot() / "m.sqlite"; }

    /// A migrator whose migrations log their names as they run.
    DatabaseMigrator migrator(int count) {
        // The count may be 3 at most, the number of names below.
        DatabaseMigrator m;
        const char* names[] = {"a", "b", "c"};
        for (int i = 0; i < count; ++i) {
            std::string name = names[i];
            // The name is captured by value because the loop's string ends with each round. The
            // captured this means the migrator must not outlive the fixture.
            m.registerMigration(name, [this, name](Database& db) {
                ran.push_back(name);
                db.execute("CREATE TABLE " + name + " (x)");
            });
        }
        return m;
    }
    static std::set<std::string> applied(DatabaseQueue& q) {
        return q.read([](Database& db) { return DatabaseMigrator::appliedMigrations(db); });
    }

    test::World world;
    std::vector<std::string> ran;
};

TEST_F(DatabaseMigratorTest, RunsEachMigrationOncePerFileInOrder) {
    {
        DatabaseQueue q(path());
        migrator(2).migrate(q);
        EXPECT_THAT(ran, ElementsAre("a", "b"));
        // A new migrator has no memory of the first run, so what it skips can come only from the
        // record in the file.
        migrator(2).migrate(q);
        EXPECT_THAT(ran, ElementsAre("a", "b"));
    }
    DatabaseQueue q(path());
    // Acts like a later release with one more migration: a and b are on record, and c is left to
    // run.
    auto m = migrator(3);
    EXPECT_FALSE(m.hasCompletedMigrations(q));
    m.migrate(q);
    EXPECT_THAT(ran, ElementsAre("a", "b", "c"));
    EXPECT_TRUE(m.hasCompletedMigrations(q));
    EXPECT_EQ(applied(q), (std::set<std::string>{"a", "b", "c"}));
    EXPECT_THAT(m.migrations(), ElementsAre("a", "b", "c"));
}

TEST_F(DatabaseMigratorTest, AFailedMigrationRollsBackAndStopsTheRun) {
    DatabaseQueue q(path());
    DatabaseMigrator m;
    m.registerMigration("ok", [](Database& db) { db.execute("CREATE TABLE ok (x)"); });
    m.registerMigration("broken", [](Database& db) {
        // This statement succeeds before the next one fails, so the table's absence afterwards
        // shows that the whole migration was undone.
        db.execute("CREATE TABLE half (x)");
        db.execute("ALTER TABLE missing ADD COLUMN y");
    });
    m.registerMigration("later", [](Database& db) { db.execute("CREATE TABLE later (x)"); });
    EXPECT_THROW(m.migrate(q), DatabaseError);
    // The first migration committed in its own transaction before the second began, so its table
    // and record stay.
    EXPECT_EQ(applied(q), (std::set<std::string>{"ok"}));
    q.read([](Database& db) {
        EXPECT_TRUE(db.tableExists("ok"));
        EXPECT_FALSE(db.tableExists("half"));
        // The exception left the loop in migrate(), so the third migration was not tried.
        EXPECT_FALSE(db.tableExists("later"));
    });
}

TEST_F(DatabaseMigratorTest, RegisteringANameTwiceIsFatal) {
    DatabaseMigrator m;
    m.registerMigration("a", [](Database&) {});
    try {
        // The fatal error arrives here as an exception, which lets the test compare its message.
        m.registerMigration("a", [](Database&) {});
        FAIL();
    } catch (const FatalError& e) {
        EXPECT_EQ(e.message(), "Already registered migration: \"a\"");
    }
}

}  // namespace
}  // namespace platform::db
