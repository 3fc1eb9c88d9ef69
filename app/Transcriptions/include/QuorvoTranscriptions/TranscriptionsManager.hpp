#pragma once
// The owner of call transcripts. So far it holds the store of transcript
// records in the local database; the manager's cache, downloads and
// notifications build on it.
#include <memory>

#include "QuorvoSDK/Call.hpp"
#include "QuorvoSDK/TranscriptionObject.hpp"

namespace quorvo::transcriptions {

class TranscriptionsManager {
public:
    /// Transcript records in the table "transcriptionObject", keyed by the
    /// call's id, through the shared database queue. Failures never reach
    /// the caller: each prints "Error fetching transcription ", "Error
    /// storing transcription " or "Error deleting transcription " followed by
    /// the error, and a failed fetch answers nothing. Without an open
    /// database every operation fails with ApiError `databaseError`.
    class Datastore {
    public:
        /// The stored record of the call, or nullptr.
        std::shared_ptr<sdk::TranscriptionObject> fetch(const sdk::Call& call) const;
        /// Sets the record's `uuid` to the call's id (the caller's object
        /// changes), then inserts it, replacing a stored one.
        void store(sdk::TranscriptionObject& transcription, const sdk::Call& call) const;
        /// Deletes every transcript row; recordings stay.
        void deleteAll() const;
    };

    Datastore datastore;
};

}  // namespace quorvo::transcriptions
