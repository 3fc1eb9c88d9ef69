#include "QuorvoTranscriptions/TranscriptionsManager.hpp"

#include <string_view>

#include "QuorvoDatabase/DatabaseManager.hpp"
#include "QuorvoSDK/ApiError.hpp"
#include "platform/core/Console.hpp"
#include "platform/database/Database.hpp"

namespace quorvo::transcriptions {
namespace {

std::shared_ptr<platform::db::DatabaseQueue> openQueue() {
    auto queue = db::DatabaseManager::shared().dbQueue();
    if (!queue) throw sdk::ApiError(sdk::ApiError::Kind::databaseError);
    return queue;
}

void report(std::string_view prefix, const platform::Error& error) {
    platform::console::print(std::string(prefix) + error.localizedDescription());
}

}  // namespace

std::shared_ptr<sdk::TranscriptionObject> TranscriptionsManager::Datastore::fetch(const sdk::Call& call) const {
    try {
        return openQueue()->read(
            [&](platform::db::Database& db) { return sdk::TranscriptionObject::fetchOne(db, call.id); });
    } catch (const platform::Error& error) {
        report("Error fetching transcription ", error);
        return nullptr;
    }
}

void TranscriptionsManager::Datastore::store(sdk::TranscriptionObject& transcription, const sdk::Call& call) const {
    transcription.uuid = call.id;
    try {
        openQueue()->write([&](platform::db::Database& db) { sdk::TranscriptionObject::insert(db, transcription); });
    } catch (const platform::Error& error) {
        report("Error storing transcription ", error);
    }
}

void TranscriptionsManager::Datastore::deleteAll() const {
    try {
        openQueue()->write([](platform::db::Database& db) { sdk::TranscriptionObject::deleteAll(db); });
    } catch (const platform::Error& error) {
        report("Error deleting transcription ", error);
    }
}

}  // namespace quorvo::transcriptions
