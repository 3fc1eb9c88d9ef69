/*
 * Exercises the queue against SQLite files and in-memory databases: journal modes, transactions
 * and rollback, typed reads, column lookup, threads, argument checks and errors. A typical test
 * opens a file in the fixture's folder, prepares a table in one write access and checks the
 * outcome in a later access, because one access inside another is a fatal error. Rows are returned
 * out of the access and examined after it has ended.
 */
#include <gmock/gmock.h>

#include <fstream>
#include <optional>
#include <thread>
#include <tuple>

#include "platform/core/Fatal.hpp"
#include "platform/database/DatabaseError.hpp"
#include "platform/database/DatabaseQueue.hpp"
#include "platform/database/RowDecodingError.hpp"
#include "platform/testing/World.hpp"

namespace platform::db {
namespace {

class DatabaseQueueTest : public ::testing::Test {
protected:
    std::filesystem::path file(const char* name = "test.sqlite") const { return world.containerRoot() / name; }
    // The queue is built directly in the caller's variable, so returning it needs no move. Each
    // call opens the same file, which lets a test close the database and open it again.
    DatabaseQueue open() { return DatabaseQueue(file()); }
    // Has the shape of an access body, so it can be handed to write() as it is or called inside a
    // larger one.
    static void createItems(Database& db) {
        db.execute("CREATE TABLE items (id INTEGER PRIMARY KEY, name TEXT NOT NULL, score REAL, data BLOB)");
    }
    // Starts a read access of its own, so it must not be called from inside another access.
    static std::int64_t countItems(DatabaseQueue& q) {
        return q.read([](Database& db) { return db.fetchOne("SELECT count(*) AS n FROM items")->integer("n"); });
    }

    test::World world;
};

TEST_F(DatabaseQueueTest, OpensInWalModeAndRoundTripsEveryStorageClass) {
    DatabaseQueue q = open();
    EXPECT_EQ(q.journalMode(), "wal");
    q.write([](Database& db) {
        createItems(db);
        // The blob is built with an explicit length because its first byte is zero, which would
        // end a C string at once.
        db.execute("INSERT INTO items (id, name, score, data) VALUES (?, ?, ?, ?)",
                   {7, "it's", 1.25, Data::fromString(std::string("\0x", 2))});
        EXPECT_EQ(db.lastInsertRowID(), 7);
        EXPECT_EQ(db.changesCount(), 1);
        // The empty optional and nullptr both become NULL. The id is left out, so SQLite assigns
        // 8, one above the largest, and ordering by id keeps the order of insertion.
        db.execute("INSERT INTO items (name, score, data) VALUES (?, ?, ?)", {"plain", std::optional<double>(), nullptr});
    });
    auto rows = q.read([](Database& db) { return db.fetchAll("SELECT * FROM items ORDER BY id"); });
    ASSERT_EQ(rows.size(), 2u);
    // Columns are found whatever the case of the name asked for.
    EXPECT_EQ(rows[0].integer("ID"), 7);
    EXPECT_EQ(rows[0].text("Name"), "it's");
    EXPECT_EQ(rows[0].real("SCORE"), 1.25);
    // Two bytes back mean that the leading zero did not cut the blob short.
    EXPECT_EQ(rows[0].blob("data").count(), 2u);
    EXPECT_EQ(rows[1].optionalReal("score"), std::nullopt);
    EXPECT_EQ(rows[1].optionalBlob("data"), std::nullopt);
    EXPECT_FALSE(rows[1].hasColumn("missing"));
}

// A new file's first access (the start's migration) does not wait for the
// disk; every later one, and any on a file that existed, is durable as
// write-ahead mode makes it (NORMAL), however that first access ended.
TEST_F(DatabaseQueueTest, OnlyANewFilesFirstAccessSkipsTheSync) {
    constexpr std::int64_t off = 0, normal = 1;
    auto synchronous = [](Database& db) { return db.fetchOne("PRAGMA synchronous")->integer("synchronous"); };
    {
        DatabaseQueue q = open();
        EXPECT_EQ(q.write([&](Database& db) {
            createItems(db);
            // The level has to be read inside the first access, because perform() ends the special
            // treatment as soon as that access is over.
            return synchronous(db);
        }), off);
        EXPECT_EQ(q.inDatabase(synchronous), normal);
    }
    // The file has content by now, so the constructor does not take it for a new one and sets
    // NORMAL itself.
    EXPECT_EQ(open().inDatabase(synchronous), normal);

    DatabaseQueue failed(file("failed.sqlite"));
    // The body throws, but the guard in perform() still runs while the exception unwinds, so the
    // next access finds the normal level.
    EXPECT_THROW(failed.write([](Database& db) { db.execute("NOT SQL"); }), DatabaseError);
    EXPECT_EQ(failed.inDatabase(synchronous), normal);
}

TEST_F(DatabaseQueueTest, WhereWriteAheadLoggingIsRefusedEveryCommitIsFlushed) {
    // An in-memory database keeps its own journal whatever is asked: the
    // flushing follows the mode SQLite took, not the one asked for.
    constexpr std::int64_t full = 2;
    DatabaseQueue q(":memory:");
    q.write([](Database& db) { createItems(db); });
    EXPECT_EQ(q.journalMode(), "memory");
    // An in-memory database counts as new, so the constructor first sets OFF. The mode SQLite then
    // reports is memory and not wal, so FULL replaces it.
    EXPECT_EQ(q.inDatabase([](Database& db) { return db.fetchOne("PRAGMA synchronous")->integer("synchronous"); }),
              full);
}

TEST_F(DatabaseQueueTest, TypedReadsRefuseNullWrongKindsAndMissingColumns) {
    DatabaseQueue q = open();
    // One NULL, one TEXT and one REAL with a fraction, each of which a reader below must refuse.
    auto row = q.inDatabase([](Database& db) { return *db.fetchOne("SELECT NULL AS a, 'x' AS b, 2.5 AS c"); });
    EXPECT_THROW(row.text("a"), RowDecodingError);
    EXPECT_THROW(row.integer("b"), RowDecodingError);
    EXPECT_THROW(row.integer("c"), RowDecodingError);  // not a whole number
    // Whole numbers as REAL read as integers only inside the 64-bit range.
    auto reals = q.inDatabase(
        [](Database& db) { return *db.fetchOne("SELECT 4.0 AS w, 1e300 AS big, -9.3e18 AS low, 9.2e18 AS high"); });
    EXPECT_EQ(reals.integer("w"), 4);
    // 2^63 is about 9.223e18, so 9.2e18 still fits, and a double holds it exactly. The value
    // -9.3e18 lies below the lower limit, and 1e300 is a whole number too, so it is the range test
    // that stops them.
    EXPECT_EQ(reals.integer("high"), 9200000000000000000);
    EXPECT_THROW(reals.integer("big"), RowDecodingError);
    EXPECT_THROW(reals.integer("low"), RowDecodingError);
    // An optional reader forgives NULL but not a column that is absent; otherwise a misspelt name
    // would pass for an empty value.
    EXPECT_THROW(row.optionalText("nope"), RowDecodingError);
    try {
        row.real("b");
        FAIL();
    } catch (const RowDecodingError& e) {
        EXPECT_EQ(e.column(), "b");
        EXPECT_EQ(e.description(), "column \"b\": expected REAL, found TEXT");
    }
}

TEST_F(DatabaseQueueTest, WriteRollsBackWhenTheClosureThrows) {
    DatabaseQueue q = open();
    // The table is committed in an access of its own, so it outlives the rollbacks below and can
    // still be counted.
    q.write(createItems);
    EXPECT_THROW(q.write([](Database& db) {
        db.execute("INSERT INTO items (name) VALUES (?)", {"kept?"});
        // Deliberately not a database error: any exception has to roll back and reach the caller
        // with its type unchanged.
        throw std::runtime_error("abort");
    }),
                 std::runtime_error);
    EXPECT_EQ(countItems(q), 0);
    // A failing statement inside the transaction rolls back what came before it.
    EXPECT_THROW(q.write([](Database& db) {
        db.execute("INSERT INTO items (name) VALUES (?)", {"first"});
        // The NULL breaks the NOT NULL rule on name. SQLite by itself undoes just the failing
        // statement, so the row inserted before it disappears because write() rolls back the
        // transaction.
        db.execute("INSERT INTO items (name) VALUES (?)", {nullptr});
    }),
                 DatabaseError);
    EXPECT_EQ(countItems(q), 0);
    // A transaction left open would make the BEGIN of the next access fail.
    EXPECT_FALSE(q.inDatabase([](Database& db) { return db.isInsideTransaction(); }));
}

TEST_F(DatabaseQueueTest, ReadIsReadOnlyAndInDatabaseHasNoTransaction) {
    DatabaseQueue q = open();
    q.write(createItems);
    try {
        // The access runs with query_only on, so SQLite itself refuses the insert.
        q.read([](Database& db) { db.execute("INSERT INTO items (name) VALUES (?)", {"x"}); });
        FAIL();
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.resultCode(), DatabaseError::SQLITE_READONLY_CODE);
    }
    // The queue writes again afterwards.
    q.write([](Database& db) { db.execute("INSERT INTO items (name) VALUES (?)", {"x"}); });
    // The count is 1 and not 2: the refused insert left no row, and query_only was off again for
    // the second one.
    EXPECT_EQ(countItems(q), 1);
    // The transaction gives the queries of one read a single view of the data; inDatabase() leaves
    // that to its caller.
    EXPECT_TRUE(q.read([](Database& db) { return db.isInsideTransaction(); }));
    EXPECT_FALSE(q.inDatabase([](Database& db) { return db.isInsideTransaction(); }));
}

TEST_F(DatabaseQueueTest, NestedAccessIsAFatalErrorNotADeadlock) {
    DatabaseQueue q = open();
    q.write(createItems);
    try {
        q.write([&](Database& db) {
            db.execute("INSERT INTO items (name) VALUES (?)", {"outer"});
            // This thread already holds the queue. perform() compares thread ids before it takes
            // the mutex, since waiting for a lock held by the waiting thread itself would never
            // end.
            q.read([](Database&) {});
        });
        FAIL();
    } catch (const FatalError& e) {
        EXPECT_EQ(e.message(), "Database methods are not reentrant.");
    }
    // That this read gets through also shows that the outer access released the lock and cleared
    // its owner on the way out.
    EXPECT_EQ(countItems(q), 0);  // the outer write rolled back
}

TEST_F(DatabaseQueueTest, AQueryRunInsideTheLoopOverItsOwnRowsLeavesTheLoopAlone) {
    DatabaseQueue q = open();
    q.write([](Database& db) {
        createItems(db);
        for (const char* name : {"a", "b", "c"}) db.execute("INSERT INTO items (name) VALUES (?)", {name});
    });
    // Both loops must use the same text: a statement cached by its SQL would otherwise be shared,
    // and running the inner query would reset the outer one.
    constexpr std::string_view all = "SELECT name FROM items ORDER BY id";
    std::vector<std::string> outer;
    std::vector<std::size_t> inner;
    EXPECT_NO_THROW(q.read([&](Database& db) {
        db.forEachRow(all, {}, [&](const Row& row) {
            outer.push_back(row.text("name"));
            inner.push_back(db.fetchAll(all).size());
            // There are three rows, so a fourth means the loop began again. Without this stop the
            // test might never end.
            if (outer.size() > 3) throw std::runtime_error("the outer loop restarted");
        });
        // The cached statement is still usable afterwards.
        EXPECT_EQ(db.fetchAll(all).size(), 3u);
    }));
    EXPECT_EQ(outer, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(inner, (std::vector<std::size_t>{3, 3, 3}));
}

TEST_F(DatabaseQueueTest, ColumnsFoundOnceReadEveryRowOfTheirStatementAndFindThemAgainInAnother) {
    DatabaseQueue q = open();
    // Storage classes that change from row to row within a column, and texts
    // both short and longer than a string keeps in place.
    const std::string longName(40, 'x');
    q.write([&](Database& db) {
        createItems(db);
        db.execute("INSERT INTO items (name, score, data) VALUES (?, ?, ?)", {longName, 1.5, Data::fromString("ab")});
        db.execute("INSERT INTO items (name, score, data) VALUES (?, ?, ?)", {"b", DatabaseValue(), DatabaseValue()});
        // The score column is declared REAL, so the integer 7 is stored as 7.0, which is what the
        // test expects back.
        db.execute("INSERT INTO items (name, score, data) VALUES (?, ?, ?)", {longName + "y", 7, Data::fromString("c")});
    });
    using Seen = std::tuple<std::string, std::optional<double>, std::optional<Data>>;
    // Declared outside the access and used for row after row, so that the index remembered in each
    // Column is put to use. The upper-case name checks that lookup ignores case here as well.
    const Column name("NAME"), score("score"), data("data"), missing("nothing");
    std::vector<Seen> seen;
    std::optional<Row> first;
    q.read([&](Database& db) {
        db.forEachRow("SELECT id, name, score, data FROM items ORDER BY id", {}, [&](const Row& row) {
            seen.emplace_back(row.text(name), row.optionalReal(score), row.optionalBlob(data));
            // A name that was not found must stay not found on the following rows too.
            EXPECT_FALSE(row.hasColumn(missing));
            if (!first) first = row;  // a copy keeps its own values
        });
        // The same columns in another order: found again there.
        const auto other = db.fetchAll("SELECT data, score, name FROM items ORDER BY id DESC");
        ASSERT_EQ(other.size(), 3u);
        EXPECT_EQ(other[0].text(name), longName + "y");
        EXPECT_EQ(other[0].optionalReal(score), 7.0);
        EXPECT_EQ(other[2].optionalBlob(data), Data::fromString("ab"));
        EXPECT_THROW(other[0].text(missing), RowDecodingError);
    });
    EXPECT_EQ(seen, (std::vector<Seen>{{longName, 1.5, Data::fromString("ab")},
                                       {"b", std::nullopt, std::nullopt},
                                       {longName + "y", 7.0, Data::fromString("c")}}));
    ASSERT_TRUE(first);
    // The Columns were last resolved against the other statement, so they have to be looked up
    // again for this row, back at 1 and 3.
    EXPECT_EQ(first->text(name), longName);
    EXPECT_EQ(first->optionalBlob(data), Data::fromString("ab"));
}

TEST_F(DatabaseQueueTest, AccessesFromSeveralThreadsRunOneAtATime) {
    DatabaseQueue q = open();
    q.write([](Database& db) {
        createItems(db);
        db.execute("CREATE TABLE counter (n INTEGER NOT NULL)");
        db.execute("INSERT INTO counter (n) VALUES (0)");
    });
    auto work = [&] {
        for (int i = 0; i < 50; ++i) {
            q.write([](Database& db) {
                // A read-modify-write that loses updates unless writes are serialised.
                auto n = db.fetchOne("SELECT n FROM counter")->integer("n");
                // If two threads could both read 10, both would write 11 and one step would be
                // lost.
                db.execute("UPDATE counter SET n = ?", {n + 1});
            });
        }
    };
    std::thread a(work), b(work), c(work);
    // The threads use q and the lambda by reference, so they must finish before the total is read
    // and the locals go away.
    a.join();
    b.join();
    c.join();
    // Three threads times 50 rounds; a single lost update would give less.
    EXPECT_EQ(q.read([](Database& db) { return db.fetchOne("SELECT n FROM counter")->integer("n"); }), 150);
}

TEST_F(DatabaseQueueTest, StatementsTakeBoundParametersOnly) {
    DatabaseQueue q = open();
    q.write(createItems);
    // Pasted into the statement, this text would close the string and drop the table. Bound as a
    // parameter it is plain data and comes back unchanged.
    const std::string hostile = "x'); DROP TABLE items; --";
    q.write([&](Database& db) { db.execute("INSERT INTO items (name) VALUES (?)", {hostile}); });
    EXPECT_EQ(q.read([](Database& db) { return db.fetchOne("SELECT name FROM items")->text("name"); }), hostile);

    struct Case {
        const char* sql;
        Database::Arguments arguments;
        const char* message;
    };
    // Covers a second statement after the first, too few arguments and too many; each must fail as
    // misuse with its own message.
    const Case cases[] = {
        {"INSERT INTO items (name) VALUES ('a'); DELETE FROM items", {}, "multiple statements found"},
        {"INSERT INTO items (name) VALUES (?)", {}, "wrong number of statement arguments: expected 1, got 0"},
        {"SELECT * FROM items WHERE id = ?", {1, 2}, "wrong number of statement arguments: expected 1, got 2"},
    };
    for (const auto& c : cases) {
        try {
            // Each case has its own write access, so a refused one is rolled back before the next
            // begins.
            q.write([&](Database& db) { db.execute(c.sql, c.arguments); });
            ADD_FAILURE() << c.sql;
        } catch (const DatabaseError& e) {
            EXPECT_EQ(e.resultCode(), DatabaseError::SQLITE_MISUSE_CODE) << c.sql;
            EXPECT_THAT(e.message(), ::testing::HasSubstr(c.message)) << c.sql;
            // The error keeps the statement as it was passed in, including the part after the
            // semicolon.
            EXPECT_EQ(e.sql(), c.sql);
        }
    }
    // The row inserted at the start is still alone: neither the extra insert nor the DELETE of the
    // first case took effect.
    EXPECT_EQ(countItems(q), 1);
}

TEST_F(DatabaseQueueTest, ErrorsCarryCodeMessageAndSQL) {
    DatabaseQueue q = open();
    q.write(createItems);
    try {
        // The name is left out and has no default, so it would be NULL in a NOT NULL column.
        q.write([](Database& db) { db.execute("INSERT INTO items (score) VALUES (?)", {1.0}); });
        FAIL();
    } catch (const DatabaseError& e) {
        // The queue turns on extended codes, where SQLite reports a NOT NULL failure as 1299;
        // resultCode() must give the primary code in its low byte, 19.
        EXPECT_EQ(e.resultCode(), DatabaseError::SQLITE_CONSTRAINT_CODE);
        EXPECT_EQ(e.message(), "NOT NULL constraint failed: items.name");
        EXPECT_EQ(e.description(),
                  "SQLite error 19: NOT NULL constraint failed: items.name - while executing `INSERT INTO items "
                  "(score) VALUES (?)`");
        EXPECT_EQ(e.domain(), DatabaseError::domainName);
    }
}

TEST_F(DatabaseQueueTest, IntrospectsTablesAndColumns) {
    DatabaseQueue q = open();
    q.write([](Database& db) {
        // Three kinds of column: one with a type and constraints, one with a default, and one with
        // a bare name.
        db.execute("CREATE TABLE t (\"id\" TEXT NOT NULL UNIQUE ON CONFLICT REPLACE, \"n\" DOUBLE DEFAULT 1, \"x\")");
    });
    q.read([](Database& db) {
        EXPECT_TRUE(db.tableExists("t"));
        // SQLite ignores case in table names, so the lookup has to do the same.
        EXPECT_TRUE(db.tableExists("T"));
        EXPECT_FALSE(db.tableExists("u"));
        auto columns = db.columns("t");
        ASSERT_EQ(columns.size(), 3u);
        EXPECT_EQ(columns[0], (ColumnInfo{"id", "TEXT", true, std::nullopt, 0}));
        // The default is reported as SQL text, so the number 1 comes back as a string, while a
        // column without a default gives nullopt.
        EXPECT_EQ(columns[1], (ColumnInfo{"n", "DOUBLE", false, "1", 0}));
        EXPECT_EQ(columns[2], (ColumnInfo{"x", "", false, std::nullopt, 0}));
        // An unknown table must be an error and not an empty list, which could pass for a table
        // without columns.
        EXPECT_THROW(db.columns("u"), DatabaseError);
    });
}

TEST_F(DatabaseQueueTest, OpeningSomethingThatIsNotADatabaseThrows) {
    {
        std::ofstream out(file("junk.sqlite"), std::ios::binary);
        // The file must not be empty, because SQLite takes an empty file for a new database. The
        // inner scope closes the stream, so the bytes are written before the queue opens the file.
        out << std::string(4096, 'j');
    }
    try {
        DatabaseQueue q(file("junk.sqlite"));
        FAIL();
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.resultCode(), DatabaseError::SQLITE_NOTADB_CODE);
    }
    // SQLite creates a missing file but not a missing folder, so this fails in the open call
    // itself.
    EXPECT_THROW(DatabaseQueue(world.containerRoot() / "no-such-dir" / "db.sqlite"), DatabaseError);
}

TEST_F(DatabaseQueueTest, DataSurvivesReopening) {
    {
        DatabaseQueue q = open();
        q.write([](Database& db) {
            createItems(db);
            db.execute("INSERT INTO items (name) VALUES (?)", {"persisted"});
        });
    }
    // The first queue was destroyed at the brace above, so the row can come only from the file and
    // not from a live connection.
    DatabaseQueue q = open();
    EXPECT_EQ(countItems(q), 1);
}

}  // namespace
}  // namespace platform::db
