/*
 * Assembles the event-tracking client from closures and offers ready-made variants that print, do
 * nothing, report misuse or record. pullback and withDefaults leave a client unchanged and return
 * a new one that adds categories or info before passing events to the earlier track closure. They
 * apply the same change to the failable and manual failable operations. The accessors at the end
 * fetch and store a client in DependencyValues.
 */
#include "Tinglet/Tinglet.hpp"

#include "Dependencies/DependencyValues.hpp"

#include "platform/core/Console.hpp"
#include "platform/core/Fatal.hpp"
#include "platform/foundation/Coding.hpp"

namespace tinglet {
namespace {

std::string infoRendering(const DebugEvent::Info& info) {
    if (info.empty()) return "[:]";
    std::string out = "[";
    bool first = true;
    for (const auto& [key, value] : info) {
        if (!first) out += ", ";
        first = false;
        // quotedList renders a list of one key, and dropping its first and last character leaves
        // the key as it appears inside the list.
        out += quotedList({key}).substr(1);
        out.pop_back();
        out += ": " + value.description();
    }
    return out + "]";
}

// Builds failable operations that write to the recorder. Its pullback and withDefaults closures
// call this function again with a longer prefix or more providers, so the recorder stays shared
// while each level keeps its own copies of the rest.
FailableOperations recordingFailable(std::shared_ptr<TingletRecorder> recorder, std::vector<std::string> prefix,
                                     Providers providers) {
    // Prefix categories come before the event's own: prefix {"a"} and event {"b"} give {"a", "b"}.
    // Provider values are written first and the event's info second, so on a shared key the event
    // wins.
    auto prepared = [prefix, providers](const DebugEvent& event) {
        DebugEvent next(event.severity, prefix, event.description, event.errorCode, {});
        next.categories.insert(next.categories.end(), event.categories.begin(), event.categories.end());
        for (const auto& [key, provider] : providers) next.info[key] = provider();
        for (const auto& [key, value] : event.info) next.info[key] = value;
        return next;
    };
    auto phase = [recorder, prepared](TrackedCall::Kind kind) {
        return [recorder, prepared, kind](const DebugEvent& event, const std::optional<std::string>& id,
                                          const CallSite& site) {
            recorder->record({kind, prepared(event), id, nullptr, site, {}});
        };
    };
    return FailableOperations(
        phase(TrackedCall::Kind::started), phase(TrackedCall::Kind::completed),
        [recorder, prepared](const DebugEvent& event, const std::optional<std::string>& id,
                             const std::exception_ptr& error, const CallSite& site) {
            recorder->record({TrackedCall::Kind::failed, prepared(event), id, error, site, {}});
        },
        phase(TrackedCall::Kind::canceled),
        [recorder, prefix, providers](const std::vector<std::string>& categories) {
            auto next = prefix;
            next.insert(next.end(), categories.begin(), categories.end());
            return recordingFailable(recorder, next, providers);
        },
        [recorder, prefix, providers](const Providers& more) {
            // Starts from the new providers and overwrites them with those already set, so the
            // earlier provider wins on a shared key.
            auto merged = more;
            for (const auto& [key, provider] : providers) merged[key] = provider;
            return recordingFailable(recorder, prefix, merged);
        });
}

std::function<std::string()> uuidText() {
    return [] { return platform::UUID().uuidString(); };
}

}  // namespace

// Written as an object with an "id" entry rather than as a bare UUID, and decode expects that
// shape.
void Tinglet::UserID::encode(platform::Encoder& encoder) const {
    auto c = encoder.container();
    c.encode("id", id);
}

Tinglet::UserID Tinglet::UserID::decode(platform::Decoder& decoder) {
    auto c = decoder.container();
    return UserID{c.decode<platform::UUID>("id")};
}

Tinglet::Tinglet(Track track, WaitForEventsPersistenceAndCrash waitForEventsPersistenceAndCrash,
                 AssertionFailureClosure assertionFailureClosure, FailableOperations failableOperations,
                 ManualFailableOperations manualFailableOperations, SecretMenuHelpers secretMenuHelpers)
    : track(std::move(track)),
      waitForEventsPersistenceAndCrash(std::move(waitForEventsPersistenceAndCrash)),
      assertionFailureClosure(std::move(assertionFailureClosure)),
      failableOperations(std::move(failableOperations)),
      manualFailableOperations(std::move(manualFailableOperations)),
      secretMenuHelpers(std::move(secretMenuHelpers)) {}

// The closure runs before the event is tracked, so if it ends the process, nothing is tracked. Its
// text has the info appended, while the event keeps message and info apart.
void Tinglet::assertionFailure(const std::string& message, const DebugEvent::Info& info, const CallSite& site) const {
    assertionFailureClosure(message + " with info: " + infoRendering(info), site);
    track(DebugEvent(DebugEvent::Severity::critical, {"assertion_failure"}, message, std::nullopt, info), site);
}

// Tracking comes first because the hook ends the process: the event has to be handed over before
// the hook waits for persistence.
void Tinglet::fatalError(const std::string& message, const DebugEvent::Info& info, const CallSite& site) const {
    track(DebugEvent(DebugEvent::Severity::critical, {"fatal_error"}, message, std::nullopt, info), site);
    waitForEventsPersistenceAndCrash(message, site);
    // The hook must not return; stop here if one does.
    platform::fatalError(message);
}

// The latest categories end up closest to the event's own. For pullback({"a"}).pullback({"b"}) and
// an event with {"c"}, the newer closure makes {"b", "c"} and the one it calls makes {"a", "b",
// "c"}.
Tinglet Tinglet::pullback(std::vector<std::string> categories) const {
    // Captured as a copy, so the new client does not depend on the lifetime of this one.
    Track base = track;
    return Tinglet(
        [base, categories](const DebugEvent& event, const CallSite& site) {
            std::vector<std::string> all = categories;
            all.insert(all.end(), event.categories.begin(), event.categories.end());
            base(DebugEvent(event.severity, std::move(all), event.description, event.errorCode, event.info), site);
        },
        waitForEventsPersistenceAndCrash, assertionFailureClosure, failableOperations.pullback(categories),
        manualFailableOperations.pullback(categories), secretMenuHelpers);
}

Tinglet Tinglet::withDefaults(Providers infoProviders) const {
    return Tinglet(trackWithDefaults(track, infoProviders), waitForEventsPersistenceAndCrash, assertionFailureClosure,
                   failableOperations.withDefaults(infoProviders), manualFailableOperations.withDefaults(infoProviders),
                   secretMenuHelpers);
}

Tinglet Tinglet::withDefaults(const DebugEvent::Info& info) const {
    Providers providers;
    // Wraps each value in a provider that returns that same value, so fixed info takes the same
    // path as computed info.
    for (const auto& [key, value] : info) providers[key] = [value] { return value; };
    return withDefaults(std::move(providers));
}

Tinglet Tinglet::console(std::string prefix) {
    // Also handed to both kinds of failable operations below, so what they track is printed with
    // the same prefix.
    Track track = [prefix](const DebugEvent& event, const CallSite&) {
        platform::console::print(prefix + " Tinglet track: " + event.debugDescription());
    };
    return Tinglet(
        track,
        [prefix](const std::string&, const CallSite&) {
            platform::console::print(prefix + " Tinglet waitForEventsPersistenceAndCrash");
            platform::fatalError("");
        },
        [prefix](const std::string& message, const CallSite&) {
            platform::console::print(prefix + " Tinglet assertionFailureClosure: " + message);
        },
        FailableOperations::live(track, TimingCache::live()),
        ManualFailableOperations::live(track, {}, uuidText(), zntchronel::TimeProvider::live()),
        SecretMenuHelpers::noop());
}

// Tracking and assertions do nothing, but the wait hook still ends the process, since fatalError
// relies on it not returning. One shared instance is created on first use.
const Tinglet& Tinglet::noop() {
    static const Tinglet client([](const DebugEvent&, const CallSite&) {},
                                [](const std::string&, const CallSite&) { platform::fatalError(); },
                                [](const std::string&, const CallSite&) {}, FailableOperations::noop(),
                                ManualFailableOperations::noop(), SecretMenuHelpers::noop());
    return client;
}

Tinglet Tinglet::failing() {
    return Tinglet(
        [](const DebugEvent& event, const CallSite&) {
            reportUnimplemented(std::string("Tinglet") + ".track(" + event.debugDescription() + ")");
        },
        [](const std::string& message, const CallSite&) {
            const std::string text = "Tinglet.waitForEventsPersistenceAndCrash(" + message + ")";
            reportUnimplemented(text);
            platform::fatalError(text);
        },
        [](const std::string& message, const CallSite&) {
            reportUnimplemented("Tinglet.assertionFailureClosure(" + message + ")");
        },
        FailableOperations::failing(), ManualFailableOperations::failing(), SecretMenuHelpers::failing());
}

// The failable operations record their own kinds, such as started or failed. The manual ones are
// given the plain track closure, so what they track arrives as Kind::event.
Tinglet Tinglet::recording(std::shared_ptr<TingletRecorder> recorder) {
    Track track = [recorder](const DebugEvent& event, const CallSite& site) {
        recorder->record({TrackedCall::Kind::event, event, std::nullopt, nullptr, site, {}});
    };
    return Tinglet(
        track, [](const std::string& message, const CallSite&) { platform::fatalError(message); },
        [recorder](const std::string& message, const CallSite& site) {
            recorder->record({TrackedCall::Kind::assertionFailure, {}, std::nullopt, nullptr, site, message});
        },
        recordingFailable(recorder, {}, {}),
        ManualFailableOperations::live(track, {}, uuidText(), zntchronel::TimeProvider::live()),
        SecretMenuHelpers::noop());
}

// Hands out a mutable reference to one shared value, so later callers see an assignment. The value
// is a copy of noop(), which therefore stays as it is.
Tinglet& Tinglet::previewValue() {
    static Tinglet value = noop();
    return value;
}

Tinglet& Tinglet::testValue() {
    static Tinglet value = failing();
    return value;
}

Tinglet tinglet(const dependencies::DependencyValues& values) { return values.get<Tinglet>(); }

void setTinglet(dependencies::DependencyValues& values, Tinglet client) { values.set<Tinglet>(std::move(client)); }

}  // namespace tinglet
