#pragma once
// The sandbox's state in SQLite. Every statement takes bound parameters; no
// text is ever spliced into SQL. All access is serialised.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quorvo::sandbox {

class Database {
public:
    using Value = std::variant<std::nullptr_t, std::int64_t, double, std::string>;
    using Row = std::vector<Value>;

    /// Opens (creating) the database file; ":memory:" for a private one.
    explicit Database(const std::filesystem::path& file);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    void execute(std::string_view sql, const std::vector<Value>& params = {});
    std::vector<Row> query(std::string_view sql, const std::vector<Value>& params = {});
    std::optional<Row> queryOne(std::string_view sql, const std::vector<Value>& params = {});
    std::int64_t lastInsertRowId();

    /// Runs `body` inside a transaction (rolled back when it throws). On a
    /// new file the first one (the start's tables and demo data) commits
    /// without waiting for the disk; every later commit is durable as usual.
    void transaction(const std::function<void()>& body);

    static std::string text(const Value& v);        // "" for null
    static std::int64_t integer(const Value& v);    // 0 for null
    static bool isNull(const Value& v) { return std::holds_alternative<std::nullptr_t>(v); }

private:
    void endFirstFill();

    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::recursive_mutex mutex_;
};

}  // namespace quorvo::sandbox
