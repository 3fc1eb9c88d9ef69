#pragma once
// The monitoring client: a value of callables. `track` queues one event;
// `failableOperations` reports the start, the completion or the failure of an
// operation (the monitoring library adds the operation's timing and phase).
// `pullback` puts categories in front of the categories of every event;
// `noop` does nothing; `recording` keeps every call in a `TingletRecorder`,
// for hosts without the upload service and for tests.
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Tinglet/CallSite.hpp"
#include "Tinglet/DebugEvent.hpp"
#include "Tinglet/TingletRecorder.hpp"

namespace tinglet {

class Tinglet {
public:
    using Track = std::function<void(const DebugEvent&, const CallSite&)>;
    using TrackPhase =
        std::function<void(const DebugEvent&, const std::optional<std::string>& operationID, const CallSite&)>;
    using TrackFailed = std::function<void(const DebugEvent&, const std::optional<std::string>& operationID,
                                           const std::exception_ptr& error, const CallSite&)>;

    struct FailableOperations {
        TrackPhase trackStarted;
        TrackPhase trackCompleted;
        TrackFailed trackFailed;
    };

    Tinglet(Track track, FailableOperations failableOperations)
        : track(std::move(track)), failableOperations(std::move(failableOperations)) {}

    Track track;
    FailableOperations failableOperations;

    /// A client that prefixes the categories of every event it reports.
    Tinglet pullback(std::vector<std::string> categories) const;

    static const Tinglet& noop();
    static Tinglet recording(std::shared_ptr<TingletRecorder> recorder);
};

}  // namespace tinglet
