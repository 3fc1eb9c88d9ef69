/*
 * Tracks operations that start and then complete, fail or are canceled, by sending one event per
 * phase to a Track function. The in-memory kind keeps start times in a TimingCache and pairs an
 * end with its start by categories and id. The manual kind keeps nothing between calls:
 * trackStarted returns a token with the start data, and the ending calls decode it. Both can
 * derive new clients through pullback, which extends the category prefix, and withDefaults, which
 * adds info entries.
 */
#include "Tinglet/FailableOperations.hpp"

#include <deque>
#include <memory>

#include "Tinglet/ErrorInfo.hpp"
#include "platform/core/Console.hpp"
#include "platform/foundation/Coding.hpp"
#include "platform/foundation/JSONDecoder.hpp"
#include "platform/foundation/JSONEncoder.hpp"

namespace tinglet {
namespace {

// Guards the slot returned by reporterSlot, which must not be read or replaced without it.
std::mutex reporterMutex;
UnimplementedReporter& reporterSlot() {
    // A local static is built on first use, so it is ready even when another file's static
    // initializer sets a reporter.
    static UnimplementedReporter reporter;
    return reporter;
}

// Copies the event, appends the phase as the last category and merges the entries, which win over
// equal keys. The categories {"login"} become {"login", "started"}. Assigning fields avoids a
// second category check, as prefixed has already run one.
DebugEvent withPhase(const DebugEvent& event, const char* phase, DebugEvent::Info entries) {
    DebugEvent next;
    next.severity = event.severity;
    next.categories = event.categories;
    next.categories.emplace_back(phase);
    next.description = event.description;
    next.errorCode = event.errorCode;
    next.info = event.info;
    for (auto& [key, value] : entries) next.info[key] = std::move(value);
    return next;
}

void applyError(DebugEvent& event, const std::exception_ptr& error) {
    // Without an error the event keeps its own description and code; with one, both are replaced.
    if (!error) return;
    event.description = errorLocalizedDescription(error);
    event.errorCode = std::to_string(errorCode(error));
}

// A missing id becomes an explicit JSON null, so the key is present in each in-memory phase event.
brasko::JSONValue optionalID(const std::optional<std::string>& id) {
    return id ? brasko::JSONValue::string(*id) : brasko::JSONValue::null();
}

std::vector<std::string> joined(const std::vector<std::string>& prefix, const std::vector<std::string>& rest) {
    std::vector<std::string> all = prefix;
    all.insert(all.end(), rest.begin(), rest.end());
    return all;
}

// Puts the prefix in front and goes through the checking constructor, so bad characters in the
// prefix are logged as well as those in the event.
DebugEvent prefixed(const std::vector<std::string>& prefix, const DebugEvent& event) {
    return DebugEvent(event.severity, joined(prefix, event.categories), event.description, event.errorCode,
                      event.info);
}

/// The content of a token.
struct OperationMetadata {
    std::string id;
    platform::Date startTime;
    DebugEvent debugEvent;

    void encode(platform::Encoder& encoder) const {
        auto c = encoder.container();
        c.encode("id", id);
        c.encode("startTime", startTime);
        c.encode("debugEvent", debugEvent);
    }
    static OperationMetadata decode(platform::Decoder& decoder) {
        auto c = decoder.container();
        OperationMetadata m;
        m.id = c.decode<std::string>("id");
        m.startTime = c.decode<platform::Date>("startTime");
        m.debugEvent = c.decode<DebugEvent>("debugEvent");
        return m;
    }
};

// Undoes the encoding done by trackStarted of the manual kind. The two failures stay distinct:
// text that is not base64, and base64 whose content is not the expected JSON. The second keeps the
// text of the underlying error.
OperationMetadata readToken(const std::string& token) {
    auto data = platform::Data::fromBase64(token);
    if (!data) throw ManualFailableOperations::Error::cannotDecodeBase64(token);
    try {
        return platform::JSONDecoder().decode<OperationMetadata>(*data);
    } catch (...) {
        throw ManualFailableOperations::Error::cannotDecodeJson(std::current_exception());
    }
}

/// The in-memory kind over one track, one cache and one category prefix.
/// Its closures share the three (they are copied with every copy of the
/// client that holds them).
FailableOperations inMemory(Track track, TimingCache cache, std::vector<std::string> prefix) {
    struct Context {
        Track track;
        TimingCache cache;
        std::vector<std::string> prefix;
    };
    const auto context = std::make_shared<const Context>(Context{std::move(track), std::move(cache), std::move(prefix)});
    // Makes the handler for one ending phase. The phase is captured as a bare pointer, so callers
    // must pass a string literal or something else that lives as long.
    auto end = [context](const char* phase) {
        return [context, phase](const DebugEvent& event, const std::optional<std::string>& id,
                                const std::exception_ptr& error, const CallSite& site) {
            DebugEvent full = prefixed(context->prefix, event);
            // The key is the prefixed category list without the phase, the same list that
            // trackStarted pushes. Adding the phase before this call would keep an end from
            // finding its start.
            auto result = context->cache.pop(full.categories, id);
            brasko::JSONValue count = std::int64_t{0};
            brasko::JSONValue duration = nullptr;
            if (auto* matched = std::get_if<TimingCache::MatchedPush>(&result)) {
                // The remaining number leaves out the operation that is just ending, so one is
                // added: with two open, the pop leaves 1 and the event reports 2. Without a match
                // the event is still tracked, with count 0 and a null duration.
                count = matched->remaining + 1;
                duration = matched->duration;
            }
            DebugEvent next = withPhase(full, phase,
                                        {{"failable_operation_id", optionalID(id)},
                                         {"failable_operation_concurrent_count", count},
                                         {"failable_operation_duration", duration}});
            applyError(next, error);
            context->track(next, site);
        };
    };
    auto completed = end("completed");
    auto failed = end("failed");
    auto canceled = end("canceled");
    return FailableOperations(
        [context](const DebugEvent& event, const std::optional<std::string>& id, const CallSite& site) {
            DebugEvent full = prefixed(context->prefix, event);
            // The count returned includes this start, so the first one reports 1.
            const std::int64_t count = context->cache.push(full.categories, id);
            context->track(withPhase(full, "started",
                                     {{"failable_operation_concurrent_count", count},
                                      {"failable_operation_id", optionalID(id)}}),
                           site);
        },
        [completed](const DebugEvent& e, const std::optional<std::string>& id, const CallSite& s) {
            // A null error makes applyError leave the event's own description and code in place.
            completed(e, id, nullptr, s);
        },
        failed,
        [canceled](const DebugEvent& e, const std::optional<std::string>& id, const CallSite& s) {
            canceled(e, id, nullptr, s);
        },
        [context](const std::vector<std::string>& categories) {
            // The derived client uses the same cache with a longer prefix. An operation started as
            // {"b"} under the prefix {"a"} can thus be ended by the parent client as {"a", "b"},
            // because both give the same key.
            return inMemory(context->track, context->cache, joined(context->prefix, categories));
        },
        [context](const Providers& providers) {
            return inMemory(trackWithDefaults(context->track, providers), context->cache, context->prefix);
        });
}

}  // namespace

// Hands back the reporter that was set before, so a caller can restore it afterwards.
UnimplementedReporter setUnimplementedReporter(UnimplementedReporter reporter) {
    std::lock_guard lock(reporterMutex);
    auto previous = std::move(reporterSlot());
    reporterSlot() = std::move(reporter);
    return previous;
}

void reportUnimplemented(const std::string& message) {
    UnimplementedReporter reporter;
    {
        std::lock_guard lock(reporterMutex);
        // Copied under the lock and called after its release, so a reporter may itself call
        // setUnimplementedReporter without a deadlock.
        reporter = reporterSlot();
    }
    if (reporter) {
        reporter(message);
    } else {
        platform::console::log(platform::console::Level::error,
                               "Unimplemented: " + message + " (warning: reported outside a test run, ignored)",
                               "Tinglet");
    }
}

std::string optionalErrorText(const std::exception_ptr& error) {
    return error ? "Optional(" + errorDescription(error) + ")" : "nil";
}

Track trackWithDefaults(Track track, Providers providers) {
    // The providers run for each tracked event, so their values are current at that time and not
    // at the time of wrapping.
    return [track = std::move(track), providers = std::move(providers)](const DebugEvent& event, const CallSite& site) {
        DebugEvent::Info info;
        for (const auto& [key, provider] : providers) info[key] = provider();
        // Written second so that the event's own entries win over the defaults. When wrappers are
        // nested, the outer one runs first and its entries arrive at the inner one as event
        // entries, so defaults added later beat earlier ones.
        for (const auto& [key, value] : event.info) info[key] = value;
        DebugEvent next = event;
        next.info = std::move(info);
        track(next, site);
    };
}

// Keeps a queue of start times for each pair of categories and id. Copies of the returned cache
// share one state and one lock, which is what lets derived clients match each other's starts.
TimingCache TimingCache::live(zntchronel::TimeProvider timeProvider) {
    struct State {
        std::mutex lock;
        std::map<Key, std::deque<platform::Date>> starts;
        zntchronel::TimeProvider time;
    };
    auto state = std::make_shared<State>();
    state->time = std::move(timeProvider);
    return TimingCache{
        [state](const std::vector<std::string>& categories, const std::optional<std::string>& id) {
            std::lock_guard lock(state->lock);
            // Creates an empty queue the first time a key is seen.
            auto& list = state->starts[Key{categories, id}];
            list.push_back(state->time._time());
            return static_cast<std::int64_t>(list.size());
        },
        [state](const std::vector<std::string>& categories, const std::optional<std::string>& id) -> PopResult {
            std::lock_guard lock(state->lock);
            auto it = state->starts.find(Key{categories, id});
            // A queue emptied by earlier pops stays under its key, so an absent key and an empty
            // queue both mean that no start is open.
            if (it == state->starts.end() || it->second.empty()) return NoMatch{};
            // The oldest start is matched first. With starts at 10 and 12 seconds and an end at
            // 15, the duration is 5 and one start remains.
            const platform::Date start = it->second.front();
            it->second.pop_front();
            return MatchedPush{state->time._time().timeIntervalSince(start),
                               static_cast<std::int64_t>(it->second.size())};
        },
    };
}

// A client built without pullback or withDefaults gets one that returns a failing client. That
// client is made when the function is called, not here, so construction does not recurse.
FailableOperations::FailableOperations(Phase trackStarted, Phase trackCompleted, Failed trackFailed,
                                       Phase trackCanceled,
                                       std::function<FailableOperations(const std::vector<std::string>&)> pullback,
                                       std::function<FailableOperations(const Providers&)> withDefaults)
    : trackStarted(std::move(trackStarted)),
      trackCompleted(std::move(trackCompleted)),
      trackFailed(std::move(trackFailed)),
      trackCanceled(std::move(trackCanceled)),
      pullback(pullback ? std::move(pullback) : [](const std::vector<std::string>&) { return failing(); }),
      withDefaults(withDefaults ? std::move(withDefaults) : [](const Providers&) { return failing(); }) {}

FailableOperations FailableOperations::live(Track track, TimingCache cache) {
    return inMemory(std::move(track), std::move(cache), {});
}

const FailableOperations& FailableOperations::noop() {
    // The lambdas call noop only when they are used, after the static has been initialized;
    // calling it during initialization would re-enter the same static.
    static const FailableOperations value(
        [](const DebugEvent&, const std::optional<std::string>&, const CallSite&) {},
        [](const DebugEvent&, const std::optional<std::string>&, const CallSite&) {},
        [](const DebugEvent&, const std::optional<std::string>&, const std::exception_ptr&, const CallSite&) {},
        [](const DebugEvent&, const std::optional<std::string>&, const CallSite&) {},
        [](const std::vector<std::string>&) { return noop(); }, [](const Providers&) { return noop(); });
    return value;
}

// Reports each tracking call through reportUnimplemented instead of tracking it. Derived clients
// are failing ones as well, so a call made through a pullback is reported too.
FailableOperations FailableOperations::failing() {
    auto phase = [](const char* name) {
        return [name](const DebugEvent& event, const std::optional<std::string>& id, const CallSite&) {
            reportUnimplemented(std::string("FailableOperations") + "." + name + "(" + event.debugDescription() +
                                ", id: " + id.value_or("") + ")");
        };
    };
    return FailableOperations(
        phase("trackStarted"), phase("trackCompleted"),
        [](const DebugEvent& event, const std::optional<std::string>& id, const std::exception_ptr& error,
           const CallSite&) {
            reportUnimplemented(std::string("FailableOperations") + ".trackFailed(" + event.debugDescription() +
                                ", id: " + id.value_or("") + ", error: " + optionalErrorText(error) + ")");
        },
        phase("trackCanceled"), [](const std::vector<std::string>&) { return failing(); },
        [](const Providers&) { return failing(); });
}

ManualFailableOperations::Error::Error(Kind kind, std::string text)
    : platform::Error("Tinglet.ManualFailableOperations.Error", static_cast<long>(kind)),
      kind_(kind),
      text_(std::move(text)) {
    // Runs in the body because kind_ and text_ do not exist yet while the base constructor runs.
    refreshWhat();
}

ManualFailableOperations::Error ManualFailableOperations::Error::cannotDecodeBase64(std::string token) {
    return Error(Kind::cannotDecodeBase64, "Cannot decode base64 string: " + token);
}

ManualFailableOperations::Error ManualFailableOperations::Error::cannotDecodeJson(
    const std::exception_ptr& underlying) {
    return Error(Kind::cannotDecodeJson, "Cannot decode JSON: " + errorLocalizedDescription(underlying));
}

ManualFailableOperations::ManualFailableOperations(
    Started trackStarted, Phase trackCompleted, Failed trackFailed, Phase trackCanceled,
    std::function<ManualFailableOperations(const std::vector<std::string>&)> pullback,
    std::function<ManualFailableOperations(const Providers&)> withDefaults)
    : trackStarted(std::move(trackStarted)),
      trackCompleted(std::move(trackCompleted)),
      trackFailed(std::move(trackFailed)),
      trackCanceled(std::move(trackCanceled)),
      pullback(pullback ? std::move(pullback) : [](const std::vector<std::string>&) { return failing(); }),
      withDefaults(withDefaults ? std::move(withDefaults) : [](const Providers&) { return failing(); }) {}

// The start time, id and prefixed event travel in the token, so an operation can be ended by
// another client or after a restart. Nothing records that a token was used: ending it twice tracks
// two events. There is no count of concurrent operations either, as no open starts are kept.
ManualFailableOperations ManualFailableOperations::live(Track track, std::vector<std::string> prefix,
                                                        std::function<std::string()> idGenerator,
                                                        zntchronel::TimeProvider timeProvider) {
    // The closures share their inputs: they are copied with every copy of
    // the client that holds them.
    struct Context {
        Track track;
        std::vector<std::string> prefix;
        std::function<std::string()> idGenerator;
        zntchronel::TimeProvider timeProvider;
    };
    const auto context = std::make_shared<const Context>(
        Context{std::move(track), std::move(prefix), std::move(idGenerator), std::move(timeProvider)});
    auto end = [context](const char* phase) {
        return [context, phase](const std::string& token, const std::exception_ptr& error, const CallSite& site) {
            // Read before the token is decoded, so the decoding time does not count toward the
            // duration.
            const platform::Date now = context->timeProvider._time();
            // Throws on a malformed token before anything is tracked.
            OperationMetadata metadata = readToken(token);
            // The event from the token already carries the prefix of the client that started it,
            // so the prefix of this client is not added again.
            DebugEvent next = withPhase(metadata.debugEvent, phase,
                                        {{"failable_operation_id", brasko::JSONValue::string(metadata.id)},
                                         {"failable_operation_duration", now.timeIntervalSince(metadata.startTime)}});
            applyError(next, error);
            context->track(next, site);
        };
    };
    auto completed = end("completed");
    auto failed = end("failed");
    auto canceled = end("canceled");
    return ManualFailableOperations(
        [context](const DebugEvent& event, const CallSite& site) {
            const platform::Date start = context->timeProvider._time();
            const std::string id = context->idGenerator();
            DebugEvent base = prefixed(context->prefix, event);
            // The id and start time are taken before this call, so time spent in the track
            // function counts toward the operation.
            context->track(withPhase(base, "started", {{"failable_operation_id", brasko::JSONValue::string(id)}}),
                           site);
            // The token holds the event without the "started" category; otherwise an end would
            // carry both phases.
            OperationMetadata metadata{id, start, base};
            return platform::JSONEncoder().encode(metadata).base64EncodedString();
        },
        [completed](const std::string& token, const CallSite& site) { completed(token, nullptr, site); }, failed,
        [canceled](const std::string& token, const CallSite& site) { canceled(token, nullptr, site); },
        [context](const std::vector<std::string>& categories) {
            // The longer prefix affects operations started through the derived client. Tokens from
            // elsewhere keep the categories they were started with.
            return live(context->track, joined(context->prefix, categories), context->idGenerator,
                        context->timeProvider);
        },
        [context](const Providers& providers) {
            // Defaults are added on the way to the track function and do not enter the token, so
            // the start and the end each evaluate the providers anew.
            return live(trackWithDefaults(context->track, providers), context->prefix, context->idGenerator,
                        context->timeProvider);
        });
}

const ManualFailableOperations& ManualFailableOperations::noop() {
    // As with the in-memory kind, the lambdas refer back to noop only when called, once the static
    // exists.
    static const ManualFailableOperations value(
        [](const DebugEvent&, const CallSite&) { return std::string(); },
        [](const std::string&, const CallSite&) {},
        [](const std::string&, const std::exception_ptr&, const CallSite&) {},
        [](const std::string&, const CallSite&) {}, [](const std::vector<std::string>&) { return noop(); },
        [](const Providers&) { return noop(); });
    return value;
}

// The start is reported but still has to return a token, and the ending calls report whatever
// token they get without decoding it, so they do not throw the decoding errors of live.
ManualFailableOperations ManualFailableOperations::failing() {
    return ManualFailableOperations(
        [](const DebugEvent& event, const CallSite&) {
            reportUnimplemented(std::string("ManualFailableOperations") + ".trackStarted(" +
                                event.debugDescription() + ")");
            return std::string();
        },
        [](const std::string& token, const CallSite&) {
            reportUnimplemented("ManualFailableOperations.trackCompleted(" + token + ")");
        },
        [](const std::string& token, const std::exception_ptr& error, const CallSite&) {
            reportUnimplemented("ManualFailableOperations.trackFailed(" + token + ", " + optionalErrorText(error) +
                                ")");
        },
        [](const std::string& token, const CallSite&) {
            reportUnimplemented("ManualFailableOperations.trackCanceled(" + token + ")");
        },
        [](const std::vector<std::string>&) { return failing(); }, [](const Providers&) { return failing(); });
}

}  // namespace tinglet
