#pragma once
// The serialising connection to one database file. Every access runs on the
// caller's thread, one at a time, under the queue's own lock:
//   read(fn)        fn(db) inside a read-only transaction;
//   write(fn)       fn(db) inside a transaction that commits when fn returns
//                   and rolls back when fn (or the commit) throws;
//   inDatabase(fn)  fn(db) without a transaction.
// Each returns what fn returns and throws what fn or the database throws.
// Opening sets the WAL journal, a busy timeout and foreign keys, and checks
// that the file is a database. An access started from inside an access of
// the same queue is a programming error: it stops the process with
// "Database methods are not reentrant." rather than deadlocking.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>

#include "platform/database/Database.hpp"

namespace platform::db {

class DatabaseQueue {
public:
    struct Configuration {
        std::chrono::milliseconds busyTimeout{5000};
        /// "WAL" (synchronous NORMAL) unless a test asks for another one.
        std::string journalMode = "WAL";
    };

    /// Opens (creating) the file; ":memory:" gives a private in-memory
    /// database. Throws DatabaseError.
    explicit DatabaseQueue(const std::filesystem::path& path);
    DatabaseQueue(const std::filesystem::path& path, Configuration configuration);
    ~DatabaseQueue();
    DatabaseQueue(const DatabaseQueue&) = delete;
    DatabaseQueue& operator=(const DatabaseQueue&) = delete;

    const std::string& path() const noexcept { return path_; }
    /// The journal mode SQLite reports ("wal", or "memory" in memory).
    std::string journalMode();

    template <class F>
    auto read(F&& fn) {
        return run(Access::read, std::forward<F>(fn));
    }
    template <class F>
    auto write(F&& fn) {
        return run(Access::write, std::forward<F>(fn));
    }
    template <class F>
    auto inDatabase(F&& fn) {
        return run(Access::plain, std::forward<F>(fn));
    }

private:
    enum class Access { read, write, plain };

    template <class F>
    auto run(Access access, F&& fn) {
        using R = std::invoke_result_t<F&, Database&>;
        if constexpr (std::is_void_v<R>) {
            perform(access, [&](Database& db) { fn(db); });
        } else {
            std::optional<R> result;
            perform(access, [&](Database& db) { result.emplace(fn(db)); });
            return std::move(*result);
        }
    }

    void perform(Access access, const std::function<void(Database&)>& body);

    std::string path_;
    std::unique_ptr<detail::Connection> connection_;
    std::mutex mutex_;
    std::atomic<std::thread::id> owner_{};
};

}  // namespace platform::db
