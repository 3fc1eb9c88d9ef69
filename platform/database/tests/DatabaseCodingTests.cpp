/*
 * Checks that dates and JSON values survive a trip through an in-memory database, and that values
 * which cannot be decoded raise RowDecodingError. Each test keeps a single queue throughout, since
 * an in-memory database is gone once its connection closes.
 */
#include <gmock/gmock.h>

#include <map>

#include "platform/database/DatabaseCoding.hpp"
#include "platform/database/DatabaseQueue.hpp"
#include "platform/database/RowDecodingError.hpp"
#include "platform/foundation/Coding.hpp"

namespace platform::db {
namespace {

TEST(DatabaseCoding, DatesOrderByInstantAndReadBackExactly) {
    DatabaseQueue q(":memory:");
    // Listed out of time order on purpose of the sort below: newest first they are 3, 0, 2, 1,
    // that is the far future, 2023, just after the start of 2001, and just before 1970.
    const Date dates[] = {Date::withTimeIntervalSince1970(1700000000.123456789), Date::withTimeIntervalSince1970(-5.5),
                          Date::withTimeIntervalSinceReferenceDate(0.1), Date::distantFuture()};
    q.write([&](Database& db) {
        db.execute("CREATE TABLE d (at DATE)");
        for (Date d : dates) db.execute("INSERT INTO d (at) VALUES (?)", {DatabaseCoding::date(d)});
        // An empty optional is stored as NULL, which the ordered query leaves out and the later
        // one looks for.
        db.execute("INSERT INTO d (at) VALUES (?)", {DatabaseCoding::date(std::optional<Date>())});
    });
    auto rows = q.read([](Database& db) { return db.fetchAll("SELECT at FROM d WHERE at IS NOT NULL ORDER BY at DESC"); });
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].date("at"), dates[3]);
    EXPECT_EQ(rows[1].date("at"), dates[0]);
    EXPECT_EQ(rows[2].date("at"), dates[2]);
    EXPECT_EQ(rows[3].date("at"), dates[1]);
    auto null = q.read([](Database& db) { return *db.fetchOne("SELECT at FROM d WHERE at IS NULL"); });
    EXPECT_EQ(null.optionalDate("at"), std::nullopt);
    auto text = q.read([](Database& db) { return *db.fetchOne("SELECT 'yesterday' AS at"); });
    // TEXT has no reading as a number, so date() throws instead of trying to parse it.
    EXPECT_THROW(text.date("at"), RowDecodingError);
}

TEST(DatabaseCoding, NestedValuesAreJSONAndBadJSONIsATypedError) {
    DatabaseQueue q(":memory:");
    // The inner quote has to be escaped in JSON, and the empty string must not vanish.
    const std::vector<std::string> list{"a", "b\"c", ""};
    const std::map<std::string, double> map{{"x", 1.5}};
    q.write([&](Database& db) {
        // None of these columns has a type that makes SQLite convert what is stored in it.
        db.execute("CREATE TABLE n (list, map BLOB, none)");
        db.execute("INSERT INTO n VALUES (?, ?, ?)", {DatabaseCoding::json(list), DatabaseCoding::json(map),
                                                      DatabaseCoding::json(std::optional<std::vector<int>>())});
    });
    auto row = q.read([](Database& db) { return *db.fetchOne("SELECT * FROM n"); });
    EXPECT_EQ(row.json<std::vector<std::string>>("list"), list);
    EXPECT_EQ((row.json<std::map<std::string, double>>("map")), map);
    EXPECT_EQ(row.optionalJSON<std::vector<int>>("none"), std::nullopt);
    // The same NULL that optionalJSON() gave back as nullopt is an error for the required reader.
    EXPECT_THROW(row.json<std::vector<int>>("none"), RowDecodingError);
    try {
        // The stored text is valid JSON but holds strings where integers are asked for, so the
        // JSON decoder's own error should come along as the underlying one.
        row.json<std::vector<int>>("list");
        FAIL();
    } catch (const RowDecodingError& e) {
        EXPECT_EQ(e.column(), "list");
        ASSERT_TRUE(e.underlyingError());
    }
}

}  // namespace
}  // namespace platform::db
