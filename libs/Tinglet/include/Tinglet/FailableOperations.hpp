#pragma once
// Timing of operations that can fail, reported as debug events: the start,
// then the completion, failure or cancellation, with "started",
// "completed", "failed" or "canceled" appended to the categories and the
// entries "failable_operation_id", "failable_operation_concurrent_count"
// (in-memory kind) and "failable_operation_duration" (end events).
//
// FailableOperations matches start and end in memory (TimingCache, keyed by
// the full category path and the optional id; an absent id is not "");
// ManualFailableOperations returns a text token from the start that carries
// the start time and event, and takes it back at the end.
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Brasko/JSONValue.hpp"
#include "Tinglet/CallSite.hpp"
#include "Tinglet/DebugEvent.hpp"
#include "ZNTChronel/TimeProvider.hpp"
#include "platform/foundation/Error.hpp"

namespace tinglet {

using Track = std::function<void(const DebugEvent&, const CallSite&)>;
using Providers = std::map<std::string, std::function<brasko::JSONValue()>>;

/// The in-memory start registry.
struct TimingCache {
    struct Key {
        std::vector<std::string> categories;
        std::optional<std::string> id;
        friend bool operator==(const Key&, const Key&) = default;
        friend auto operator<=>(const Key&, const Key&) = default;
    };
    struct MatchedPush {
        double duration = 0;
        std::int64_t remaining = 0;
    };
    struct NoMatch {};
    using PopResult = std::variant<MatchedPush, NoMatch>;

    std::function<std::int64_t(const std::vector<std::string>&, const std::optional<std::string>&)> _push;
    std::function<PopResult(const std::vector<std::string>&, const std::optional<std::string>&)> _pop;

    std::int64_t push(const std::vector<std::string>& categories, const std::optional<std::string>& id) const {
        return _push(categories, id);
    }
    PopResult pop(const std::vector<std::string>& categories, const std::optional<std::string>& id) const {
        return _pop(categories, id);
    }

    /// A lock, a dictionary of start dates per key, and the given clock.
    static TimingCache live(zntchronel::TimeProvider timeProvider = zntchronel::TimeProvider::live());
};

struct FailableOperations {
    using Phase = std::function<void(const DebugEvent&, const std::optional<std::string>& id, const CallSite&)>;
    using Failed = std::function<void(const DebugEvent&, const std::optional<std::string>& id,
                                      const std::exception_ptr& error, const CallSite&)>;

    Phase trackStarted;
    Phase trackCompleted;
    Failed trackFailed;
    Phase trackCanceled;
    std::function<FailableOperations(const std::vector<std::string>&)> pullback;
    std::function<FailableOperations(const Providers&)> withDefaults;

    /// The record from its four tracking operations; without `pullback` or
    /// `withDefaults` those answer the failing record.
    FailableOperations(Phase trackStarted, Phase trackCompleted, Failed trackFailed, Phase trackCanceled,
                       std::function<FailableOperations(const std::vector<std::string>&)> pullback = nullptr,
                       std::function<FailableOperations(const Providers&)> withDefaults = nullptr);

    /// Over a client's track and a timing cache.
    static FailableOperations live(Track track, TimingCache cache);
    static const FailableOperations& noop();
    static FailableOperations failing();
};

struct ManualFailableOperations {
    /// Why a token could not be read.
    class Error : public platform::Error {
    public:
        enum class Kind { cannotDecodeBase64, cannotDecodeJson };
        static Error cannotDecodeBase64(std::string token);
        static Error cannotDecodeJson(const std::exception_ptr& underlying);
        Kind kind() const noexcept { return kind_; }
        std::string localizedDescription() const override { return text_; }
        std::string description() const override { return text_; }

    private:
        Error(Kind kind, std::string text);
        Kind kind_;
        std::string text_;
    };

    using Started = std::function<std::string(const DebugEvent&, const CallSite&)>;
    using Phase = std::function<void(const std::string& token, const CallSite&)>;
    using Failed = std::function<void(const std::string& token, const std::exception_ptr& error, const CallSite&)>;

    Started trackStarted;
    Phase trackCompleted;
    Failed trackFailed;
    Phase trackCanceled;
    std::function<ManualFailableOperations(const std::vector<std::string>&)> pullback;
    std::function<ManualFailableOperations(const Providers&)> withDefaults;

    ManualFailableOperations(Started trackStarted, Phase trackCompleted, Failed trackFailed, Phase trackCanceled,
                             std::function<ManualFailableOperations(const std::vector<std::string>&)> pullback = nullptr,
                             std::function<ManualFailableOperations(const Providers&)> withDefaults = nullptr);

    /// Over a client's track, a category prefix, an id generator and a clock.
    static ManualFailableOperations live(Track track, std::vector<std::string> prefix,
                                         std::function<std::string()> idGenerator,
                                         zntchronel::TimeProvider timeProvider);
    static const ManualFailableOperations& noop();
    static ManualFailableOperations failing();
};

/// Where the failing records report: a test hook. Without one the message
/// is printed with a warning that the report was ignored.
using UnimplementedReporter = std::function<void(const std::string& message)>;
UnimplementedReporter setUnimplementedReporter(UnimplementedReporter reporter);
void reportUnimplemented(const std::string& message);

/// The track that sets the providers' values under the event's own info.
Track trackWithDefaults(Track track, Providers providers);
/// "Optional(<description>)" or "nil".
std::string optionalErrorText(const std::exception_ptr& error);

}  // namespace tinglet
