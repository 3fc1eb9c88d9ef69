#pragma once
// An analytics facade that keeps the events, user actions, user-info updates
// and technical-event registrations it is told, in order, from any thread;
// everything else is the no-op facade's. User-info updates are also kept in
// `userInfoValue`, key by key, as the live facade keeps its user properties.
// For tests of the libraries that report through the analytics library.
//
//   auto nimbl = std::make_shared<nimbl::NimblRecorder>();
//   ...
//   EXPECT_EQ(nimbl->names(nimbl::NimblRecorder::Kind::userAction),
//             std::vector<std::string>{"tracking_popup_shown"});
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "Nimbl/NimblDoubles.hpp"

namespace nimbl {

class NimblRecorder final : public NimblNoop {
public:
    enum class Kind { technicalEvents, userAction, userInfo, customEvent };

    struct Call {
        Kind kind;
        /// The event or action name; the technical event names joined by ","
        /// in their order; empty for user info.
        std::string name;
        NimblDictionary parameters;
        friend bool operator==(const Call&, const Call&) = default;
    };

    void addTechnicalEvents(const std::set<std::string>& names) override {
        std::string joined;
        for (const auto& name : names) joined += (joined.empty() ? "" : ",") + name;
        record({Kind::technicalEvents, std::move(joined), {}});
    }
    void trackUserAction(const std::string& name, const NimblDictionary& info) override {
        record({Kind::userAction, name, info});
    }
    void updateUserInfo(const NimblDictionary& info) override {
        record({Kind::userInfo, "", info});
        std::lock_guard lock(mutex_);
        for (const auto& [key, value] : info) userInfoValue.insert_or_assign(key, value);
    }
    NimblDictionary userInfoNimblValue() override {
        std::lock_guard lock(mutex_);
        return userInfoValue;
    }
    void trackCustomEvent(const std::string& name, const NimblDictionary& data) override {
        record({Kind::customEvent, name, data});
    }

    std::vector<Call> calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    std::vector<Call> calls(Kind kind) const {
        std::vector<Call> out;
        for (auto& call : calls()) {
            if (call.kind == kind) out.push_back(call);
        }
        return out;
    }
    std::vector<std::string> names(Kind kind) const {
        std::vector<std::string> out;
        for (auto& call : calls(kind)) out.push_back(call.name);
        return out;
    }
    void clear() {
        std::lock_guard lock(mutex_);
        calls_.clear();
    }

private:
    void record(Call call) {
        std::lock_guard lock(mutex_);
        calls_.push_back(std::move(call));
    }

    mutable std::mutex mutex_;
    std::vector<Call> calls_;
};

}  // namespace nimbl
