/*
 * Keeps the observers of a subject and ends them all with one error or completion. The list is
 * immutable once published: add() and remove() build a changed copy and swap the pointer under the
 * mutex, so a snapshot taken earlier can be walked without the lock. After terminate() the list
 * stays empty and the stored outcome answers later subscribers.
 */
#include "platform/rx/detail/SubjectCore.hpp"

namespace platform::rx::detail {

namespace {

// A null error stands for completion, which is why completionInput() terminates with nullptr.
void deliverTerminal(const TerminalPtr& observer, const std::exception_ptr& error) {
    if (!observer) {
        return;
    }
    if (error) {
        observer->onError(error);
    } else {
        observer->onCompleted();
    }
}

}  // namespace

SubjectCoreBase::SubjectCoreBase() : observers_(std::make_shared<const List>()) {}

SubjectCoreBase::~SubjectCoreBase() = default;

void SubjectCoreBase::terminate(std::exception_ptr error) {
    std::shared_ptr<const List> observers;
    {
        std::lock_guard lock(mutex_);
        if (stopped_) {
            return;
        }
        stopped_ = true;
        error_ = error;
        // The stopped flag, the outcome and the emptied list change under one lock, so an observer
        // being added is either in this snapshot or finds stopped_ set, and gets the terminal
        // event once.
        observers = std::exchange(observers_, std::make_shared<const List>());
    }
    for (const auto& entry : *observers) {
        deliverTerminal(entry.observer, error);
    }
}

Disposable SubjectCoreBase::add(TerminalPtr observer) {
    std::lock_guard lock(mutex_);
    if (stopped_) {
        deliverTerminal(observer, error_);
        return Disposable();
    }
    std::uint64_t key = nextKey_++;
    auto list = std::make_shared<List>(*observers_);
    list->push_back(Entry{key, std::move(observer)});
    observers_ = std::move(list);
    // Weak, so a handle that outlives the subject neither keeps it alive nor fails on disposal.
    std::weak_ptr<SubjectCoreBase> weak = weak_from_this();
    return Disposable([weak, key] {
        if (auto core = weak.lock()) {
            core->remove(key);
        }
    });
}

void SubjectCoreBase::remove(std::uint64_t key) {
    std::lock_guard lock(mutex_);
    auto list = std::make_shared<List>();
    list->reserve(observers_->size());
    for (const auto& entry : *observers_) {
        if (entry.key != key) {
            list->push_back(entry);
        }
    }
    observers_ = std::move(list);
}

bool SubjectCoreBase::hasObservers() const {
    std::lock_guard lock(mutex_);
    return !observers_->empty();
}

bool SubjectCoreBase::isStopped() const {
    std::lock_guard lock(mutex_);
    return stopped_;
}

std::exception_ptr SubjectCoreBase::error() const {
    std::lock_guard lock(mutex_);
    return error_;
}

OnError SubjectCoreBase::errorInput(std::shared_ptr<SubjectCoreBase> core) {
    return [core = std::move(core)](std::exception_ptr e) { core->terminate(std::move(e)); };
}

OnCompleted SubjectCoreBase::completionInput(std::shared_ptr<SubjectCoreBase> core) {
    return [core = std::move(core)] { core->terminate(nullptr); };
}

}  // namespace platform::rx::detail
