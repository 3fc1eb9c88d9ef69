#pragma once
// An experiments client whose backend operations are recorded stand-ins:
// the listing (optionally failing, or taking virtual time), the exclusion
// and forcing requests (each optionally failing), the user's assigned
// segment indices and the favourites, all in one shared record.
//
//   auto backend = std::make_shared<RecordedExperimentsBackend>();
//   backend->experiments = {...};
//   auto client = recordedExperimentsClient(backend);
#include <exception>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Vantor/ExperimentsClient.hpp"
#include "platform/concurrency/Task.hpp"

namespace vantor::test {

struct RecordedExperimentsBackend {
    std::vector<Experiment> experiments;
    ExperimentsClient::SegmentIndexMap assigned;
    std::exception_ptr fetchError;
    std::exception_ptr resetError;
    std::exception_ptr forceError;
    /// "fetch", "reset" and "force", in the order they were asked for.
    std::vector<std::string> calls;
    std::vector<ExperimentsClient::SegmentIndexMap> forced;
    std::set<std::string> favourites;
    platform::Clock::duration fetchTime{};  // how long the listing takes
};

inline platform::Task<std::vector<Experiment>> recordedListing(std::shared_ptr<RecordedExperimentsBackend> backend) {
    backend->calls.push_back("fetch");
    if (backend->fetchTime > platform::Clock::duration{}) co_await platform::TaskBase::sleep(backend->fetchTime);
    if (backend->fetchError) std::rethrow_exception(backend->fetchError);
    co_return backend->experiments;
}

inline platform::Task<void> recordedExclusion(std::shared_ptr<RecordedExperimentsBackend> backend) {
    backend->calls.push_back("reset");
    if (backend->resetError) std::rethrow_exception(backend->resetError);
    co_return;
}

inline platform::Task<void> recordedForcing(std::shared_ptr<RecordedExperimentsBackend> backend,
                                            ExperimentsClient::SegmentIndexMap indices) {
    backend->calls.push_back("force");
    backend->forced.push_back(indices);
    if (backend->forceError) std::rethrow_exception(backend->forceError);
    co_return;
}

inline std::shared_ptr<ExperimentsClient> recordedExperimentsClient(std::shared_ptr<RecordedExperimentsBackend> backend) {
    return std::make_shared<ExperimentsClient>(
        [backend] { return recordedListing(backend); },
        [backend](ExperimentsClient::SegmentIndexMap indices) { return recordedForcing(backend, std::move(indices)); },
        [backend] { return backend->assigned; }, [backend] { return recordedExclusion(backend); },
        [backend] { return backend->favourites; },
        [backend](const std::string& name) {
            if (!backend->favourites.erase(name)) backend->favourites.insert(name);
        });
}

}  // namespace vantor::test
