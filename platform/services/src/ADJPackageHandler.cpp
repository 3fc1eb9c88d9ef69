/*
 * Sends queued packages one at a time and retries failures after a growing or fixed wait set by
 * the backoff strategy. Sending and closing go through Objective-C messages, whose registered
 * implementations are the "Own" methods. A semaphore is taken for each attempt and given back by
 * either the success path or the resume after a failure; both then ask for the next send, so one
 * call works through the queue. The mutex guards the data and is released before callbacks and
 * messages.
 */
#include "platform/services/ADJPackageHandler.hpp"

#include <fmt/core.h>

#include "platform/concurrency/DispatchTime.hpp"
#include "platform/core/Fatal.hpp"
#include "platform/objc/Runtime.hpp"
#include "platform/services/ADJUtil.hpp"

namespace platform::services {
namespace {

ADJPackageHandler& handlerOf(objc::Object& self) {
    auto* handler = dynamic_cast<ADJPackageHandler*>(&self);
    if (!handler) fatalError("ADJPackageHandler: message sent to an object of another class");
    return *handler;
}

}  // namespace

objc::Class ADJPackageHandler::objcClass() {
    // The static local builds the class and adds its methods once, on first use.
    static objc::Class cls = [] {
        objc::Class c = objc::objc_lookUpOrAllocateClass(className);
        objc::class_addMethod(c, objc::sel_registerName(sendFirstPackageSelector),
                              objc::makeIMP<SendFirstPackageMessage>(
                                  [](objc::Object& self) { handlerOf(self).sendFirstPackageOwn(); }),
                              "v@:");
        // The type string reads: returns void, takes self and the selector, then two objects.
        objc::class_addMethod(c, objc::sel_registerName(closeFirstPackageSelector),
                              objc::makeIMP<CloseFirstPackageMessage>(
                                  [](objc::Object& self, ADJResponseData& response, const ADJActivityPackage* package) {
                                      handlerOf(self).closeFirstPackageOwn(response, package);
                                  }),
                              "v@:@@");
        return c;
    }();
    return cls;
}

// The handler has to be owned by a shared_ptr, because its queued blocks call shared_from_this().
std::shared_ptr<ADJPackageHandler> ADJPackageHandler::make(std::shared_ptr<ADJActivityHandler> activityHandler) {
    return std::make_shared<ADJPackageHandler>(Private{}, std::move(activityHandler));
}

// A null activity handler is replaced by a fresh one, so the sending code can use it unchecked.
ADJPackageHandler::ADJPackageHandler(Private, std::shared_ptr<ADJActivityHandler> activityHandler)
    : objc::Object(objcClass()),
      activityHandler_(activityHandler ? std::move(activityHandler) : std::make_shared<ADJActivityHandler>()),
      internalQueue_(DispatchQueue::make("io.adjust.PackageQueue")) {}

void ADJPackageHandler::setResponder(Responder responder) {
    std::lock_guard lock(mutex_);
    responder_ = std::move(responder);
}

// Only queues the package; sending starts with sendFirstPackage().
void ADJPackageHandler::addPackage(ADJActivityPackage package) {
    std::lock_guard lock(mutex_);
    packages_.push_back(std::move(package));
}

std::vector<ADJActivityPackage> ADJPackageHandler::queuedPackages() const {
    std::lock_guard lock(mutex_);
    return {packages_.begin(), packages_.end()};
}

std::vector<ADJActivityPackage> ADJPackageHandler::sentPackages() const {
    std::lock_guard lock(mutex_);
    return sent_;
}

// Goes through the runtime by selector, so an implementation installed there in place of the
// original is the one that runs.
void ADJPackageHandler::sendFirstPackage() {
    objc::msgSend<SendFirstPackageMessage>(*this, sendFirstPackageSelector);
}

void ADJPackageHandler::closeFirstPackage(ADJResponseData& response, const ADJActivityPackage* package) {
    objc::msgSend<CloseFirstPackageMessage>(*this, closeFirstPackageSelector, response, package);
}

void ADJPackageHandler::sendFirstPackageOwn() {
    // The block holds a shared pointer, which keeps the handler alive until it has run.
    internalQueue_->async([self = shared_from_this()] { self->sendFirstOnQueue(); });
}

void ADJPackageHandler::sendFirstOnQueue() {
    ADJActivityPackage package;
    Responder responder;
    {
        std::lock_guard lock(mutex_);
        // Returning before the semaphore is taken leaves it free for the next send.
        if (packages_.empty()) return;
        package = packages_.front();
        responder = responder_;
    }
    // Doesn't block: while an attempt or its retry wait is in progress, a further request is
    // logged and dropped. The send that follows that attempt picks up the queue.
    if (!sendingSemaphore_.tryWait()) {
        logger_.verbose("Package handler is already sending");
        return;
    }
    {
        std::lock_guard lock(mutex_);
        // Records attempts, not deliveries: a package that fails once and then succeeds is listed
        // twice.
        sent_.push_back(package);
    }
    ADJResponseData response;
    response.activityKind = package.activityKind;
    // The responder runs without the mutex, so it may call methods of the handler that lock it.
    // With no responder, each attempt succeeds.
    response.success = responder ? responder(package) : true;
    response.message = response.success ? "Delivered" : "Delivery failed";
    if (response.success) {
        sendNextPackage(response);
    } else {
        // The semaphore is still held here; whatever handles this message must lead to its being
        // signalled, or later sends are dropped.
        closeFirstPackage(response, &package);
    }
}

void ADJPackageHandler::sendNextPackage(const ADJResponseData& response) {
    {
        std::lock_guard lock(mutex_);
        // The package leaves the queue before the semaphore is signalled; otherwise the next send
        // could pick it again.
        if (!packages_.empty()) packages_.pop_front();
        lastPackageRetriesCount_ = 0;
    }
    activityHandler_->finishedTracking(response);
    sendingSemaphore_.signal();
    sendFirstPackage();
}

void ADJPackageHandler::resumeSending() {
    logger_.verbose("Package handler can send");
    // Signal first, then send: in the other order the new attempt could find the semaphore taken
    // and give up.
    sendingSemaphore_.signal();
    sendFirstPackage();
}

void ADJPackageHandler::closeFirstPackageOwn(ADJResponseData& response, const ADJActivityPackage* package) {
    response.willRetry = true;
    activityHandler_->finishedTracking(response);
    // Without a package there is no retry count or wait; sending resumes at once.
    if (!package) {
        resumeSending();
        return;
    }
    int retries = 0;
    ADJBackoffStrategy strategy;
    {
        std::lock_guard lock(mutex_);
        // The count is kept on the queued package, not on the copy passed in, so it survives to
        // the next attempt: 0 becomes 1 after the first failure, then 2. The package stays at the
        // front, so those behind it wait.
        if (!packages_.empty()) retries = ++packages_.front().retries;
        strategy = backoffStrategy_;
    }
    double wait = ADJUtil::waitingTime(retries, strategy);
    logger_.verbose(fmt::format("Waiting for {} seconds before retrying the {} time",
                                ADJUtil::secondsNumberFormat(wait), retries));
    // The semaphore stays taken during the wait, which keeps other send requests from cutting the
    // backoff short.
    internalQueue_->asyncAfter(DispatchTime::now() + wait, [self = shared_from_this()] { self->resumeSending(); });
}

std::int64_t ADJPackageHandler::lastPackageRetriesCount() const {
    std::lock_guard lock(mutex_);
    return lastPackageRetriesCount_;
}

void ADJPackageHandler::setLastPackageRetriesCount(std::int64_t count) {
    std::lock_guard lock(mutex_);
    lastPackageRetriesCount_ = count;
}

ADJBackoffStrategy ADJPackageHandler::backoffStrategy() const {
    std::lock_guard lock(mutex_);
    return backoffStrategy_;
}

void ADJPackageHandler::setBackoffStrategy(ADJBackoffStrategy strategy) {
    std::lock_guard lock(mutex_);
    backoffStrategy_ = strategy;
}

ADJBackoffStrategy ADJPackageHandler::backoffStrategyForInstallSession() const {
    std::lock_guard lock(mutex_);
    return installSessionStrategy_;
}

void ADJPackageHandler::setBackoffStrategyForInstallSession(ADJBackoffStrategy strategy) {
    std::lock_guard lock(mutex_);
    installSessionStrategy_ = strategy;
}

}  // namespace platform::services
