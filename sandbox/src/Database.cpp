#include "sandbox/Database.hpp"

#include "PrivateFiles.hpp"

#include <sqlite3.h>

#include <map>
#include <stdexcept>
#include <string>

namespace quorvo::sandbox {

struct Database::Impl {
    sqlite3* db = nullptr;
    // A new file until its first transaction ends: commits do not wait for the disk.
    bool filling = false;
    // Statements kept compiled, by their text, for their next run: the
    // sandbox runs the same few dozen statements again and again (a seeded
    // library inserts hundreds of rows), and compiling one cost more than
    // running it. A statement in use is out of the map; one that failed is
    // not kept; SQLite compiles a kept one again when the schema changed.
    static constexpr std::size_t kKeptStatements = 128;
    std::map<std::string, sqlite3_stmt*, std::less<>> kept;

    ~Impl() {
        for (const auto& [sql, stmt] : kept) sqlite3_finalize(stmt);
    }

    [[noreturn]] void fail(const char* what) const {
        throw std::runtime_error(std::string("sandbox database: ") + what + ": " + sqlite3_errmsg(db));
    }

    // A statement of `sql` with `params` bound, kept or compiled now; hand it
    // back with release() once it ran, or finalize it when it failed.
    sqlite3_stmt* prepare(std::string_view sql, const std::vector<Value>& params) {
        sqlite3_stmt* stmt = nullptr;
        if (auto it = kept.find(sql); it != kept.end()) {
            stmt = it->second;
            kept.erase(it);
        } else if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr) != SQLITE_OK) {
            fail("prepare");
        }
        for (std::size_t i = 0; i < params.size(); ++i) {
            int idx = static_cast<int>(i + 1);
            int rc = std::visit(
                [&](const auto& v) -> int {
                    using T = std::decay_t<decltype(v)>;
                    if constexpr (std::is_same_v<T, std::nullptr_t>) return sqlite3_bind_null(stmt, idx);
                    else if constexpr (std::is_same_v<T, std::int64_t>) return sqlite3_bind_int64(stmt, idx, v);
                    else if constexpr (std::is_same_v<T, double>) return sqlite3_bind_double(stmt, idx, v);
                    // Not copied: `params` outlives the statement's run, and
                    // release() clears the bindings before it returns.
                    else return sqlite3_bind_text(stmt, idx, v.data(), static_cast<int>(v.size()), SQLITE_STATIC);
                },
                params[i]);
            if (rc != SQLITE_OK) {
                sqlite3_finalize(stmt);
                fail("bind");
            }
        }
        return stmt;
    }

    // Keeps a statement that ran to its end for the next run of `sql`.
    void release(std::string_view sql, sqlite3_stmt* stmt) {
        if (!stmt) return;
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        if (kept.size() >= kKeptStatements || kept.contains(sql)) {
            sqlite3_finalize(stmt);
            return;
        }
        kept.emplace(std::string(sql), stmt);
    }
};

Database::Database(const std::filesystem::path& file) : impl_(std::make_unique<Impl>()) {
    std::error_code ec;
    const bool fresh = file == ":memory:" || !std::filesystem::exists(file, ec) ||
                       std::filesystem::file_size(file, ec) == 0;
    // The user's alone whatever the umask (SQLite gives its journal files
    // the database's mode).
    if (file != ":memory:") {
        if (fresh) std::fclose(openPrivateFile(file));
        else makeFilePrivate(file);
    }
    if (sqlite3_open_v2(file.c_str(), &impl_->db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        std::string message = impl_->db ? sqlite3_errmsg(impl_->db) : "out of memory";
        sqlite3_close(impl_->db);
        throw std::runtime_error("sandbox database: open: " + message);
    }
    sqlite3_busy_timeout(impl_->db, 5000);
    // In write-ahead mode a commit need not reach the disk at once to keep the
    // file consistent (only a power cut may lose the last commits): without
    // this each of the first start's few dozen commits (tables and demo data)
    // waits for its own fsync, most of the start-up time.
    //
    // A new, empty file turns to write-ahead mode and takes its first
    // transaction (the start's tables and demo data) without syncing: until
    // that is done the file holds nothing that could be lost, and a first
    // fill lost to a power cut is made again by the next start's migrations.
    // Waiting for the disk there (the new log's header) was half the start.
    impl_->filling = fresh;
    if (fresh) execute("PRAGMA synchronous=OFF");
    execute("PRAGMA journal_mode=WAL");
    if (!fresh) execute("PRAGMA synchronous=NORMAL");
    execute("PRAGMA foreign_keys=ON");
    // What is deleted is overwritten with zeros: a spent code's row, a
    // session of a deleted account or a table of clear tokens an upgrade
    // dropped leave nothing readable in the file's free pages (Debian's
    // SQLite does so by default; this keeps it so on any build).
    execute("PRAGMA secure_delete=ON");
}

Database::~Database() {
    const auto db = impl_->db;
    impl_.reset();  // its kept statements first: a connection closes only without them
    sqlite3_close(db);
}

void Database::execute(std::string_view sql, const std::vector<Value>& params) {
    query(sql, params);
}

std::vector<Database::Row> Database::query(std::string_view sql, const std::vector<Value>& params) {
    std::lock_guard lock(mutex_);
    sqlite3_stmt* stmt = impl_->prepare(sql, params);
    std::vector<Row> rows;
    for (;;) {
        int rc = sqlite3_step(stmt);
        if (rc == SQLITE_DONE) break;
        if (rc != SQLITE_ROW) {
            sqlite3_finalize(stmt);
            impl_->fail("step");
        }
        int n = sqlite3_column_count(stmt);
        Row row;
        row.reserve(static_cast<std::size_t>(n));
        for (int c = 0; c < n; ++c) {
            switch (sqlite3_column_type(stmt, c)) {
                case SQLITE_INTEGER: row.emplace_back(static_cast<std::int64_t>(sqlite3_column_int64(stmt, c))); break;
                case SQLITE_FLOAT: row.emplace_back(sqlite3_column_double(stmt, c)); break;
                case SQLITE_NULL: row.emplace_back(nullptr); break;
                default: {
                    auto* p = reinterpret_cast<const char*>(sqlite3_column_blob(stmt, c));
                    int len = sqlite3_column_bytes(stmt, c);
                    row.emplace_back(std::string(p ? p : "", static_cast<std::size_t>(len)));
                }
            }
        }
        rows.push_back(std::move(row));
    }
    impl_->release(sql, stmt);
    return rows;
}

std::optional<Database::Row> Database::queryOne(std::string_view sql, const std::vector<Value>& params) {
    auto rows = query(sql, params);
    if (rows.empty()) return std::nullopt;
    return std::move(rows.front());
}

std::int64_t Database::lastInsertRowId() {
    std::lock_guard lock(mutex_);
    return sqlite3_last_insert_rowid(impl_->db);
}

void Database::transaction(const std::function<void()>& body) {
    std::lock_guard lock(mutex_);
    // Within another transaction (the start-up runs every area's migrations
    // in one) this one is a savepoint of it, undone alone when it throws.
    const bool nested = sqlite3_get_autocommit(impl_->db) == 0;
    execute(nested ? "SAVEPOINT nested" : "BEGIN IMMEDIATE");
    try {
        body();
    } catch (...) {
        if (nested) {
            execute("ROLLBACK TO nested");
            execute("RELEASE nested");
        } else {
            execute("ROLLBACK");
            endFirstFill();
        }
        throw;
    }
    execute(nested ? "RELEASE nested" : "COMMIT");
    if (!nested) endFirstFill();
}

void Database::endFirstFill() {
    if (!impl_->filling) return;
    impl_->filling = false;
    execute("PRAGMA synchronous=NORMAL");
}

std::string Database::text(const Value& v) {
    if (auto s = std::get_if<std::string>(&v)) return *s;
    if (auto i = std::get_if<std::int64_t>(&v)) return std::to_string(*i);
    if (auto d = std::get_if<double>(&v)) return std::to_string(*d);
    return {};
}

std::int64_t Database::integer(const Value& v) {
    if (auto i = std::get_if<std::int64_t>(&v)) return *i;
    if (auto d = std::get_if<double>(&v)) return static_cast<std::int64_t>(*d);
    if (auto s = std::get_if<std::string>(&v)) {
        try {
            return std::stoll(*s);
        } catch (...) {
            return 0;
        }
    }
    return 0;
}

}  // namespace quorvo::sandbox
