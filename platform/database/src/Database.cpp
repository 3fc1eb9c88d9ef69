/*
 * Runs SQL on an SQLite connection and turns the results into Row values. The query methods of
 * Database each build a Bound for the length of the call: it takes the cached statement from
 * Connection, or a private one while the cached one is still stepping, binds the arguments and is
 * stepped for rows. Its destructor makes a cached statement ready for the next call, also when an
 * exception passes through. The SQL text and the arguments are only referred to meanwhile, so both
 * must stay unchanged until the call ends.
 */
#include "platform/database/Database.hpp"

#include <cctype>
#include <memory>

#include "Connection.hpp"
#include "platform/database/DatabaseError.hpp"

namespace platform::db {
namespace detail {

Connection::~Connection() {
    // Statements go before the handle: sqlite3_close_v2 keeps a connection with unfinalized
    // statements half alive until the last of them is finalized.
    for (auto& [sql, statement] : statements) sqlite3_finalize(statement);
    if (handle) sqlite3_close_v2(handle);
}

void Connection::endFirstFill() noexcept {
    if (!fillingNewFile) return;
    fillingNewFile = false;
    sqlite3_exec(handle, "PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr);
}

DatabaseError Connection::error(int code, std::string_view sql) const {
    std::string message = handle ? sqlite3_errmsg(handle) : sqlite3_errstr(code);
    int extended = handle ? sqlite3_extended_errcode(handle) : code;
    // The handle's extended code is kept only when its low byte agrees with the code in hand;
    // otherwise it belongs to some other call. With code 19, an extended 1299 (0x513, low byte 19)
    // is kept, while an extended 1 gives way to plain 19.
    if ((extended & 0xFF) != (code & 0xFF)) extended = code;
    return DatabaseError(extended, std::move(message), std::string(sql));
}

// The key is the exact text, so SQL differing in a single space is prepared separately. The
// connection owns what is returned, and callers must not finalize it. When compile throws, nothing
// is cached.
sqlite3_stmt* Connection::prepare(std::string_view sql) {
    auto found = statements.find(std::string(sql));
    if (found != statements.end()) return found->second;
    sqlite3_stmt* statement = compile(sql, SQLITE_PREPARE_PERSISTENT);
    statements.emplace(std::string(sql), statement);
    return statement;
}

sqlite3_stmt* Connection::prepareUncached(std::string_view sql) { return compile(sql, 0); }

sqlite3_stmt* Connection::compile(std::string_view sql, unsigned flags) {
    sqlite3_stmt* statement = nullptr;
    const char* tail = nullptr;
    // The length is passed because a string_view need not end in a zero byte.
    int rc = sqlite3_prepare_v3(handle, sql.data(), static_cast<int>(sql.size()), flags, &statement, &tail);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(statement);
        throw error(rc, sql);
    }
    // Empty text or a lone comment prepares without an error but yields a null statement.
    if (!statement) throw DatabaseError(SQLITE_MISUSE, "no SQL statement", std::string(sql));
    // The tail is what follows the first statement. Only white space and semicolons may stand
    // there: "SELECT 1; " passes, while "SELECT 1; SELECT 2" is refused at its second S, and so is
    // a comment after the semicolon.
    for (const char* p = tail; p && p < sql.data() + sql.size(); ++p) {
        if (!std::isspace(static_cast<unsigned char>(*p)) && *p != ';') {
            sqlite3_finalize(statement);
            throw DatabaseError(SQLITE_MISUSE, "multiple statements found: run one statement at a time",
                                std::string(sql));
        }
    }
    return statement;
}

}  // namespace detail

namespace {

/// A prepared statement with its arguments bound; reset when it ends.
class Bound {
public:
    Bound(detail::Connection& c, std::string_view sql, const Database::Arguments& arguments)
        : connection_(c), sql_(sql), statement_(c.prepare(sql)) {
        if (sqlite3_stmt_busy(statement_)) {
            // The cached statement is still stepping through its rows for an
            // outer caller: resetting it would restart that loop.
            owned_.reset(c.prepareUncached(sql));
            statement_ = owned_.get();
        }
        // The count is checked before binding because SQLite would treat a parameter left unbound
        // as NULL and run the statement anyway.
        int expected = sqlite3_bind_parameter_count(statement_);
        if (expected != static_cast<int>(arguments.size())) {
            throw DatabaseError(SQLITE_MISUSE,
                                "wrong number of statement arguments: expected " + std::to_string(expected) +
                                    ", got " + std::to_string(arguments.size()),
                                std::string(sql));
        }
        // Text and blobs are bound without a copy: the arguments outlive
        // this object, whose end clears the bindings (a failure here clears
        // the ones made so far).
        try {
            // SQLite numbers parameters from 1, the vector from 0. The destructor does not run
            // when a constructor throws, hence the clearing in the catch below.
            for (int i = 0; i < expected; ++i) bind(i + 1, arguments[static_cast<std::size_t>(i)]);
        } catch (...) {
            sqlite3_clear_bindings(statement_);
            throw;
        }
    }
    ~Bound() {
        if (owned_) return;  // finalized with it
        // Resetting lets the cached statement run again but keeps its bindings, so these are
        // cleared separately: they point into the caller's arguments, which may be gone by the
        // next use.
        sqlite3_reset(statement_);
        sqlite3_clear_bindings(statement_);
    }
    Bound(const Bound&) = delete;
    Bound& operator=(const Bound&) = delete;

    /// True while there is a row; throws on failure.
    bool step() {
        int rc = sqlite3_step(statement_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        throw connection_.error(rc, sql_);
    }

    // The rows of one query share this vector. Row::value compares its pointer to tell whether a
    // Column is already resolved, so a new vector for each row would force a new search by name
    // each time.
    Row::ColumnNames columnNames() const {
        int n = sqlite3_column_count(statement_);
        auto names = std::make_shared<std::vector<std::string>>();
        names->reserve(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            const char* name = sqlite3_column_name(statement_, i);
            names->emplace_back(name ? name : "");
        }
        return names;
    }

    Row row(const Row::ColumnNames& names) const {
        std::vector<DatabaseValue> values;
        fill(values);
        return Row(names, std::move(values));
    }
    /// The current row's values into `values`, whose room is used again.
    void fill(std::vector<DatabaseValue>& values) const {
        const auto n = static_cast<std::size_t>(sqlite3_column_count(statement_));
        // From the second row on the size is unchanged, so the values stay in place and setText
        // can reuse the room of a string already held.
        values.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            const int c = static_cast<int>(i);
            switch (sqlite3_column_type(statement_, c)) {
                case SQLITE_INTEGER: values[i].setInteger(sqlite3_column_int64(statement_, c)); break;
                case SQLITE_FLOAT: values[i].setReal(sqlite3_column_double(statement_, c)); break;
                case SQLITE_TEXT: {
                    // The text is fetched before its byte count, since fetching may convert the
                    // value and change its length. Taking the count also keeps zero bytes inside
                    // the text.
                    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, c));
                    values[i].setText(std::string_view(text, static_cast<std::size_t>(sqlite3_column_bytes(statement_, c))));
                    break;
                }
                // A blob has no in-place setter, so a new Data is built for each row.
                case SQLITE_BLOB: values[i] = column(c); break;
                default: values[i].setNull(); break;
            }
        }
    }

private:
    void bind(int index, const DatabaseValue& v) {
        int rc = SQLITE_OK;
        switch (v.storage()) {
            case DatabaseValue::Storage::null: rc = sqlite3_bind_null(statement_, index); break;
            case DatabaseValue::Storage::integer: rc = sqlite3_bind_int64(statement_, index, *v.integer()); break;
            case DatabaseValue::Storage::real: rc = sqlite3_bind_double(statement_, index, *v.real()); break;
            case DatabaseValue::Storage::text:
                rc = sqlite3_bind_text64(statement_, index, v.text()->data(), v.text()->size(), SQLITE_STATIC,
                                         SQLITE_UTF8);
                break;
            case DatabaseValue::Storage::blob:
                rc = sqlite3_bind_blob64(statement_, index, v.blob()->data(), v.blob()->size(), SQLITE_STATIC);
                break;
        }
        // Reached inside the constructor, this throw passes through the catch there, which drops
        // the bindings already made.
        if (rc != SQLITE_OK) throw connection_.error(rc, sql_);
    }

    DatabaseValue column(int i) const {
        switch (sqlite3_column_type(statement_, i)) {
            case SQLITE_INTEGER: return DatabaseValue(static_cast<std::int64_t>(sqlite3_column_int64(statement_, i)));
            case SQLITE_FLOAT: return DatabaseValue(sqlite3_column_double(statement_, i));
            case SQLITE_TEXT: {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, i));
                return DatabaseValue(std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement_, i))));
            }
            case SQLITE_BLOB: {
                const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(statement_, i));
                return DatabaseValue(Data(bytes, static_cast<std::size_t>(sqlite3_column_bytes(statement_, i))));
            }
            default: return DatabaseValue();
        }
    }

    struct Finalize {
        void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
    };

    detail::Connection& connection_;
    std::string_view sql_;
    sqlite3_stmt* statement_;
    // Set only when the cached statement was busy; otherwise statement_ belongs to the
    // connection's cache and must not be finalized here.
    std::unique_ptr<sqlite3_stmt, Finalize> owned_;
};

}  // namespace

void Database::execute(std::string_view sql, const Arguments& arguments) {
    Bound bound(*connection_, sql, arguments);
    // Stepped to the end even though rows are ignored: stopping at the first row could leave the
    // statement's work unfinished.
    while (bound.step()) {
    }
}

std::vector<Row> Database::fetchAll(std::string_view sql, const Arguments& arguments) {
    Bound bound(*connection_, sql, arguments);
    std::vector<Row> rows;
    auto names = bound.columnNames();
    while (bound.step()) rows.push_back(bound.row(names));
    return rows;
}

std::optional<Row> Database::fetchOne(std::string_view sql, const Arguments& arguments) {
    Bound bound(*connection_, sql, arguments);
    if (!bound.step()) return std::nullopt;
    // The row copies its values out of the statement before `bound` is destroyed and resets it.
    // Further rows are not read, however many the query has.
    return bound.row(bound.columnNames());
}

void Database::forEachRow(std::string_view sql, const Arguments& arguments,
                          const std::function<void(const Row&)>& each) {
    Bound bound(*connection_, sql, arguments);
    // One row read into in turn: its values' room serves every row.
    Row row(bound.columnNames(), {});
    // The statement stays busy while `each` runs, so the same SQL run from inside it gets a
    // statement of its own and this loop keeps its place. If `each` throws, `bound` still resets
    // the statement.
    while (bound.step()) {
        bound.fill(row.values_);
        each(row);
    }
}

std::int64_t Database::lastInsertRowID() const { return sqlite3_last_insert_rowid(connection_->handle); }

int Database::changesCount() const { return sqlite3_changes(connection_->handle); }

std::int64_t Database::totalChangesCount() const { return sqlite3_total_changes64(connection_->handle); }

// SQLite turns autocommit off at BEGIN and on again at COMMIT or ROLLBACK, so 0 means a
// transaction is open.
bool Database::isInsideTransaction() const { return sqlite3_get_autocommit(connection_->handle) == 0; }

bool Database::tableExists(std::string_view table) {
    // Names match without regard to ASCII case, as SQLite treats them. Views are not counted.
    return fetchOne("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE",
                    {DatabaseValue(table)})
        .has_value();
}

std::vector<ColumnInfo> Database::columns(std::string_view table) {
    auto rows = fetchAll("SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?) ORDER BY cid",
                         {DatabaseValue(table)});
    if (rows.empty()) {
        throw DatabaseError(SQLITE_ERROR, "no such table: " + std::string(table));
    }
    std::vector<ColumnInfo> out;
    out.reserve(rows.size());
    for (const Row& row : rows) {
        // `pk` is a position, not a flag: with PRIMARY KEY (a, b), a gets 1, b gets 2 and other
        // columns 0.
        out.push_back(ColumnInfo{row.text("name"), row.optionalText("type").value_or(""), row.integer("notnull") != 0,
                                 row.optionalText("dflt_value"), static_cast<int>(row.integer("pk"))});
    }
    return out;
}

std::string Database::path() const { return connection_->path; }

}  // namespace platform::db
