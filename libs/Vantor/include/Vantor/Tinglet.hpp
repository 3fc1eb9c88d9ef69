#pragma once
// The monitoring client as the backend client sees it: a value of callables.
// `track` queues one event; `failableOperations` reports the start, the
// completion or the failure of an operation (the monitoring library adds the
// operation's timing and phase). `pullback` puts categories in front of the
// categories of every event; `noop` does nothing; `recording` keeps every
// call in a `TingletRecorder`, for hosts without the monitoring library and
// for tests.
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <source_location>
#include <string>
#include <vector>

#include "Vantor/DebugEvent.hpp"

namespace vantor {

struct CallSite {
    std::string file;
    std::string function;
    std::int64_t line = 0;

    static CallSite current(std::source_location site = std::source_location::current()) {
        return CallSite{site.file_name(), site.function_name(), static_cast<std::int64_t>(site.line())};
    }
};

/// One recorded call of a monitoring client.
struct TrackedCall {
    enum class Kind { event, started, completed, failed };
    Kind kind = Kind::event;
    DebugEvent event;
    std::optional<std::string> operationID;
    std::exception_ptr error;  // failed only
    CallSite site;
};

class TingletRecorder {
public:
    void record(TrackedCall call);
    std::vector<TrackedCall> calls() const;
    void clear();

private:
    mutable std::mutex mutex_;
    std::vector<TrackedCall> calls_;
};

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

}  // namespace vantor
