/*
 * Runs a caller's change as one write on the shared database queue and reduces ordinary exceptions
 * to a false result.
 */
#include "MemoWrite.hpp"

#include <exception>

#include "QuorvoDatabase/DatabaseManager.hpp"
#include "platform/core/Fatal.hpp"
#include "platform/database/DatabaseQueue.hpp"

namespace quorvo::lists {

bool writeMemo(const std::function<void(platform::db::Database&)>& change) {
    auto queue = db::DatabaseManager::shared().dbQueue();
    if (!queue) return false;
    try {
        queue->write([&](platform::db::Database& database) { change(database); });
        return true;
    } catch (const platform::FatalError&) {
        // Handlers are tried in order, so this one stands first to keep a fatal error from
        // becoming false.
        throw;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace quorvo::lists
