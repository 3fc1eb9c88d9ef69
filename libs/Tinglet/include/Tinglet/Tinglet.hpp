#pragma once
// The monitoring client: a value of six operations through which every
// in-house library reports debug events, assertion failures, fatal errors
// and the timing of operations that can fail. What the operations do is the
// variant's business: the live client queues and uploads (live()), the
// console client prints, the no-op client drops, the failing client reports
// test failures, the recording client keeps every call for tests.
//
// Derived operations are built from the six fields only: assertionFailure,
// fatalError, pullback (categories put in front of every event's own) and
// withDefaults (info entries under every event's own). Copies share what
// the closures capture.
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Tinglet/CallSite.hpp"
#include "Tinglet/DebugEvent.hpp"
#include "Tinglet/Environment.hpp"
#include "Tinglet/FailableOperations.hpp"
#include "Tinglet/SecretMenuHelpers.hpp"
#include "Tinglet/TingletRecorder.hpp"
#include "Tinglet/UserInfo.hpp"

namespace dependencies {
class DependencyValues;
}  // namespace dependencies

namespace tinglet {

class Tinglet {
public:
    /// The client is its own key in the dependency container.
    using Value = Tinglet;
    using Track = ::tinglet::Track;
    /// Must not return; the live one waits until every event tracked so far
    /// is in the file, then stops the process.
    using WaitForEventsPersistenceAndCrash = std::function<void(const std::string& message, const CallSite&)>;
    using AssertionFailureClosure = std::function<void(const std::string& message, const CallSite&)>;
    using UserInfo = ::tinglet::UserInfo;
    using Environment = ::tinglet::Environment;
    using FailableOperations = ::tinglet::FailableOperations;
    using ManualFailableOperations = ::tinglet::ManualFailableOperations;
    using SecretMenuHelpers = ::tinglet::SecretMenuHelpers;

    /// The monitoring user id sent with every request; JSON {"id": <UUID>}.
    struct UserID {
        platform::UUID id;
        void encode(platform::Encoder& encoder) const;
        static UserID decode(platform::Decoder& decoder);
    };

    Tinglet(Track track, WaitForEventsPersistenceAndCrash waitForEventsPersistenceAndCrash,
            AssertionFailureClosure assertionFailureClosure, FailableOperations failableOperations,
            ManualFailableOperations manualFailableOperations, SecretMenuHelpers secretMenuHelpers);

    Track track;
    WaitForEventsPersistenceAndCrash waitForEventsPersistenceAndCrash;
    AssertionFailureClosure assertionFailureClosure;
    FailableOperations failableOperations;
    ManualFailableOperations manualFailableOperations;
    SecretMenuHelpers secretMenuHelpers;

    /// Calls the assertion hook with "<message> with info: <info>", then
    /// tracks a critical "assertion_failure" event with the bare message.
    void assertionFailure(const std::string& message, const DebugEvent::Info& info = {},
                          const CallSite& site = CallSite::current()) const;
    /// Tracks a critical "fatal_error" event, then waits for persistence and
    /// stops the process.
    [[noreturn]] void fatalError(const std::string& message, const DebugEvent::Info& info = {},
                                 const CallSite& site = CallSite::current()) const;

    /// A client that puts `categories` in front of every event's categories.
    Tinglet pullback(std::vector<std::string> categories) const;
    template <DebugEventCategory C>
    Tinglet pullback(const CategoriesPathUpTo<C>& path) const {
        return pullback(path.categories());
    }
    template <DebugEventCategory C>
    Tinglet pullbackCategory(const C& category) const {
        return pullback(CategoriesPathUpTo<C>(category));
    }
    /// A client that evaluates the providers for every event and sets the
    /// event's own info over their values.
    Tinglet withDefaults(Providers infoProviders) const;
    Tinglet withDefaults(const DebugEvent::Info& info) const;

    /// Prints every report (one line each) and times operations in memory.
    static Tinglet console(std::string prefix);
    /// Drops everything; waitForEventsPersistenceAndCrash stops at once.
    static const Tinglet& noop();
    /// Reports every call as unimplemented (see setUnimplementedReporter).
    static Tinglet failing();
    /// Keeps every call in `recorder` (failable-operation phases unexpanded).
    static Tinglet recording(std::shared_ptr<TingletRecorder> recorder);

    /// The stored values a preview or a test reads the client from; they
    /// start as noop() and failing() and may be replaced.
    static Tinglet& previewValue();
    static Tinglet& testValue();
};

/// The `tinglet` entry of the dependency values:
///
///   auto client = tinglet::tinglet(dependencies::DependencyValues::current());
///   tinglet::setTinglet(dependencies::DependencyValues::current(), live);
///
/// Unset, it reads as the context's value: `Tinglet::testValue()` in tests,
/// `Tinglet::previewValue()` in previews; a live run must set the client.
Tinglet tinglet(const dependencies::DependencyValues& values);
void setTinglet(dependencies::DependencyValues& values, Tinglet client);

}  // namespace tinglet
