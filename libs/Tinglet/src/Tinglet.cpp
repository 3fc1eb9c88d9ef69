#include "Tinglet/Tinglet.hpp"

namespace tinglet {

Tinglet Tinglet::pullback(std::vector<std::string> categories) const {
    auto prefixed = [categories](DebugEvent event) {
        event.categories.insert(event.categories.begin(), categories.begin(), categories.end());
        return event;
    };
    Tinglet base = *this;
    return Tinglet(
        [base, prefixed](const DebugEvent& event, const CallSite& site) { base.track(prefixed(event), site); },
        FailableOperations{
            [base, prefixed](const DebugEvent& event, const std::optional<std::string>& id, const CallSite& site) {
                base.failableOperations.trackStarted(prefixed(event), id, site);
            },
            [base, prefixed](const DebugEvent& event, const std::optional<std::string>& id, const CallSite& site) {
                base.failableOperations.trackCompleted(prefixed(event), id, site);
            },
            [base, prefixed](const DebugEvent& event, const std::optional<std::string>& id,
                             const std::exception_ptr& error, const CallSite& site) {
                base.failableOperations.trackFailed(prefixed(event), id, error, site);
            }});
}

const Tinglet& Tinglet::noop() {
    static const Tinglet client(
        [](const DebugEvent&, const CallSite&) {},
        FailableOperations{[](const DebugEvent&, const std::optional<std::string>&, const CallSite&) {},
                           [](const DebugEvent&, const std::optional<std::string>&, const CallSite&) {},
                           [](const DebugEvent&, const std::optional<std::string>&, const std::exception_ptr&,
                              const CallSite&) {}});
    return client;
}

Tinglet Tinglet::recording(std::shared_ptr<TingletRecorder> recorder) {
    return Tinglet(
        [recorder](const DebugEvent& event, const CallSite& site) {
            recorder->record({TrackedCall::Kind::event, event, std::nullopt, nullptr, site});
        },
        FailableOperations{
            [recorder](const DebugEvent& event, const std::optional<std::string>& id, const CallSite& site) {
                recorder->record({TrackedCall::Kind::started, event, id, nullptr, site});
            },
            [recorder](const DebugEvent& event, const std::optional<std::string>& id, const CallSite& site) {
                recorder->record({TrackedCall::Kind::completed, event, id, nullptr, site});
            },
            [recorder](const DebugEvent& event, const std::optional<std::string>& id, const std::exception_ptr& error,
                       const CallSite& site) {
                recorder->record({TrackedCall::Kind::failed, event, id, error, site});
            }});
}

}  // namespace tinglet
