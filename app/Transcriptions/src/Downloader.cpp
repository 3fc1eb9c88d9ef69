/*
 * Polls for one call's transcript by alternating between two methods: `scheduleNextAttempt` queues
 * `download` after a delay, and a pending reply leads back to it until the time limit. Success,
 * failure and cancellation schedule nothing more and go to the callbacks. The object must be owned
 * by a shared_ptr, or the weak references would be empty and no attempt would run.
 */
#include "QuorvoTranscriptions/TranscriptionsManager.hpp"

#include "platform/concurrency/DispatchQueue.hpp"
#include "platform/concurrency/DispatchTime.hpp"

namespace quorvo::transcriptions {
namespace {

// Uptime is used rather than the wall clock, so changing the device's time does not move the
// polling limit.
double nowSeconds() { return static_cast<double>(platform::DispatchTime::now().uptimeNanoseconds) / 1e9; }

}  // namespace

TranscriptionsManager::Downloader::Downloader(std::optional<sdk::Call> call,
                                              std::weak_ptr<TranscriptionsService> service)
    : call(std::move(call)), service_(std::move(service)) {}

// Attempt 20 comes at least 190 s after the first (8 × 5 + 10 × 15), plus the time the replies
// take.
double TranscriptionsManager::Downloader::delayBeforeAttempt(int n) noexcept {
    if (n <= 1) return 0.0;
    if (n <= 9) return 5.0;
    if (n <= 19) return 15.0;
    return 60.0;
}

void TranscriptionsManager::Downloader::scheduleNextAttempt() {
    const int n = ++retryAttempt;
    // Set once, on the first attempt; resetting it on later ones would keep pushing the time limit
    // away.
    if (!startedAt_) startedAt_ = nowSeconds();
    std::weak_ptr<Downloader> weak = weak_from_this();
    platform::DispatchQueue::main().asyncAfter(platform::DispatchTime::now() + delayBeforeAttempt(n), [weak] {
        if (auto self = weak.lock()) self->download();
    });
}

void TranscriptionsManager::Downloader::download() {
    if (!call) return;
    auto service = service_.lock();
    if (!service) {
        if (onFailure) onFailure(TranscriptionsService::makeError(std::string(TranscriptionsService::urlFailedMessage)), false);
        return;
    }
    std::weak_ptr<Downloader> weak = weak_from_this();
    service->fetchTranscription(
        call->id,
        [weak](std::shared_ptr<sdk::TranscriptionObject> record) {
            auto self = weak.lock();
            if (self && self->onSuccess) self->onSuccess(std::move(record));
        },
        [weak] {
            auto self = weak.lock();
            if (!self) return;
            // The limit is tested only on a pending reply, so a finished transcript that arrives
            // late is still delivered.
            if (self->startedAt_ && nowSeconds() - *self->startedAt_ >= pollingTimeout) {
                if (self->onFailure) self->onFailure(TranscriptionsService::makeError(std::string(timedOutMessage)), true);
                return;
            }
            self->scheduleNextAttempt();
        },
        [weak] {
            auto self = weak.lock();
            if (self && self->onCancelled) self->onCancelled();
        },
        [weak](const platform::Error& error, bool timedOut) {
            auto self = weak.lock();
            if (self && self->onFailure) self->onFailure(error, timedOut);
        });
}

}  // namespace quorvo::transcriptions
