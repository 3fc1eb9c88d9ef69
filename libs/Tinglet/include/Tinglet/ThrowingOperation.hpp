#pragma once
// The operation bases of the event manager.
//
// ThrowingOperation runs its body, execute(); a failure never escapes it:
// the subclass's error wrapper turns the error into one debug event, which
// a direct send (EventsManager::SendDirectEvents) uploads at once, without
// the events file. The operation then finishes like a successful one.
//
// OperationWithBackoff asks its back-off before running the inner (Failable)
// operation's body in place, and tells it whether that run failed.
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "Brasko/JSONValue.hpp"
#include "Tinglet/Backoff.hpp"
#include "Tinglet/DebugEventWithMetadata.hpp"
#include "Tinglet/FileStorage.hpp"
#include "Tinglet/SetupResponse.hpp"
#include "Tinglet/TingletAPIManager.hpp"
#include "Tinglet/UserInfo.hpp"
#include "ZNTChronel/Queue.hpp"
#include "ZNTChronel/Scheduler.hpp"
#include "ZNTChronel/TimeProvider.hpp"
#include "platform/concurrency/Operation.hpp"

namespace tinglet {

using InfoProviders = std::map<std::string, std::function<brasko::JSONValue()>>;
using IDGenerator = std::function<platform::UUID()>;

/// Calls every provider once.
DebugEvent::Info evaluate(const InfoProviders& providers);

class ThrowingOperation : public platform::Operation {
public:
    struct Environment {
        TingletAPIManager apiManager;
        InfoProviders infoProviders;
        IDGenerator idGenerator;
        std::shared_ptr<zntchronel::Queue> queue;
        std::shared_ptr<zntchronel::Scheduler> scheduler;
        zntchronel::TimeProvider timeProvider;
        UserInfo userInfo;
        FileStorage<SetupResponse> setupResponseStorage;
    };
    using ErrorWrapper = std::function<DebugEventWithMetadata(const std::exception_ptr&, const Environment&)>;

    ThrowingOperation(ErrorWrapper errorWrapper, Environment environment)
        : errorWrapper(std::move(errorWrapper)), environment(std::move(environment)) {}

    /// The body; does nothing here.
    virtual void execute() {}

    void main() final;

    ErrorWrapper errorWrapper;
    Environment environment;
};

/// An operation whose run can fail without throwing.
class Failable {
public:
    virtual ~Failable() = default;
    virtual bool isFailed() const = 0;
};

class OperationWithBackoff final : public platform::Operation {
public:
    template <class Inner>
        requires(std::is_base_of_v<platform::Operation, Inner> && std::is_base_of_v<Failable, Inner>)
    OperationWithBackoff(Backoff backoff, std::shared_ptr<Inner> inner)
        : backoff(std::move(backoff)), operation_(inner), failable_(inner.get()) {}

    void main() override;

    Backoff backoff;
    const std::shared_ptr<platform::Operation>& inner() const noexcept { return operation_; }

private:
    std::shared_ptr<platform::Operation> operation_;
    const Failable* failable_;
};

}  // namespace tinglet
