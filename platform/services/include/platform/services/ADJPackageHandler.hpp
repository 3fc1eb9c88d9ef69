#pragma once
// The attribution SDK's package handler: sends its queued activity packages
// to the service one at a time, on its internal serial queue, guarded by its
// sending semaphore (one unit: one package in flight). Its send-first and
// close-first operations are dispatched through the object runtime's method
// table (class "ADJPackageHandler"), so that a patch can replace them.
//
// What the service answers is scripted with setResponder (default: every
// package is delivered). A delivered package leaves the queue and the next
// one is sent; an undelivered one goes to closeFirstPackage, whose own
// handling retries it after the back-off strategy's wait.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "platform/concurrency/DispatchQueue.hpp"
#include "platform/concurrency/DispatchSemaphore.hpp"
#include "platform/objc/Object.hpp"
#include "platform/services/ADJActivityHandler.hpp"
#include "platform/services/ADJActivityPackage.hpp"
#include "platform/services/ADJBackoffStrategy.hpp"
#include "platform/services/ADJLogger.hpp"
#include "platform/services/ADJResponseData.hpp"

namespace platform::services {

class ADJPackageHandler : public objc::Object, public std::enable_shared_from_this<ADJPackageHandler> {
    struct Private {};

public:
    static constexpr std::string_view className = "ADJPackageHandler";
    static constexpr std::string_view sendFirstPackageSelector = "sendFirstPackage";
    static constexpr std::string_view closeFirstPackageSelector = "closeFirstPackage:activityPackage:";
    /// The message signatures of the two slots (the package may be absent).
    using SendFirstPackageMessage = void();
    using CloseFirstPackageMessage = void(ADJResponseData&, const ADJActivityPackage*);

    /// The handler's class, with the SDK's own implementations, registered
    /// on first use.
    static objc::Class objcClass();

    static std::shared_ptr<ADJPackageHandler> make(std::shared_ptr<ADJActivityHandler> activityHandler);
    ADJPackageHandler(Private, std::shared_ptr<ADJActivityHandler> activityHandler);

    /// The service's answer to one delivery attempt: true when delivered.
    using Responder = std::function<bool(const ADJActivityPackage&)>;
    void setResponder(Responder responder);

    // The queue.
    void addPackage(ADJActivityPackage package);
    std::vector<ADJActivityPackage> queuedPackages() const;
    /// Every delivery attempt, in order.
    std::vector<ADJActivityPackage> sentPackages() const;

    // Operations through the method table.
    void sendFirstPackage();
    void closeFirstPackage(ADJResponseData& response, const ADJActivityPackage* package);

    /// After a delivery: drops the first package, reports the response,
    /// frees the sending unit and sends the next package.
    void sendNextPackage(const ADJResponseData& response);

    // State the retry handling uses.
    std::int64_t lastPackageRetriesCount() const;
    void setLastPackageRetriesCount(std::int64_t count);
    ADJBackoffStrategy backoffStrategy() const;
    void setBackoffStrategy(ADJBackoffStrategy strategy);
    ADJBackoffStrategy backoffStrategyForInstallSession() const;
    void setBackoffStrategyForInstallSession(ADJBackoffStrategy strategy);
    const std::shared_ptr<ADJActivityHandler>& activityHandler() const noexcept { return activityHandler_; }
    DispatchQueue& internalQueue() const noexcept { return *internalQueue_; }
    DispatchSemaphore& sendingSemaphore() noexcept { return sendingSemaphore_; }
    ADJLogger& logger() noexcept { return logger_; }

private:
    // The SDK's own implementations behind the slots.
    void sendFirstPackageOwn();
    void closeFirstPackageOwn(ADJResponseData& response, const ADJActivityPackage* package);
    void sendFirstOnQueue();
    void resumeSending();

    std::shared_ptr<ADJActivityHandler> activityHandler_;
    std::shared_ptr<DispatchQueue> internalQueue_;
    DispatchSemaphore sendingSemaphore_{1};
    ADJLogger logger_;

    mutable std::mutex mutex_;
    std::deque<ADJActivityPackage> packages_;
    std::vector<ADJActivityPackage> sent_;
    Responder responder_;
    std::int64_t lastPackageRetriesCount_ = 0;
    ADJBackoffStrategy backoffStrategy_ = ADJBackoffStrategy::longWait();
    ADJBackoffStrategy installSessionStrategy_ = ADJBackoffStrategy::shortWait();
};

}  // namespace platform::services
