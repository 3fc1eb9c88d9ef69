#pragma once
// What the subjects share: the list of observers (in subscription order),
// the terminal state, and delivery. Values are delivered outside the lock,
// to a snapshot of the observers, so observers may emit, subscribe and
// dispose from inside their handlers; a subject may be fed from any thread.
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/rx/Disposable.hpp"
#include "platform/rx/Observer.hpp"

namespace platform::rx::detail {

template <class T>
class SubjectCore {
public:
    using Entry = std::pair<std::uint64_t, Observer<T>>;
    using List = std::vector<Entry>;

    virtual ~SubjectCore() = default;

    /// Delivers a value unless the subject has ended; `update` runs first,
    /// under the lock (it stores the value for replay).
    template <class Update>
    void next(const T& value, Update&& update) {
        std::shared_ptr<const List> observers;
        {
            std::lock_guard lock(mutex_);
            if (stopped_) {
                return;
            }
            update();
            observers = observers_;
        }
        for (const auto& [key, observer] : *observers) {
            observer.onNext(value);
        }
    }

    /// Ends the subject (first terminal event only) and forgets its observers.
    void terminate(std::exception_ptr error) {
        std::shared_ptr<const List> observers;
        {
            std::lock_guard lock(mutex_);
            if (stopped_) {
                return;
            }
            stopped_ = true;
            error_ = error;
            observers = std::exchange(observers_, std::make_shared<const List>());
        }
        for (const auto& [key, observer] : *observers) {
            deliverTerminal(observer, error);
        }
    }

    /// Registers `observer`. `replay(observer, stopped)` runs under the lock
    /// first (each subject hands over what it keeps); an ended subject then
    /// delivers its terminal event and registers nothing.
    template <class Replay>
    static Disposable subscribe(const std::shared_ptr<SubjectCore>& self, const Observer<T>& observer,
                                Replay&& replay) {
        std::lock_guard lock(self->mutex_);
        replay(observer, self->stopped_);
        if (self->stopped_) {
            deliverTerminal(observer, self->error_);
            return Disposable();
        }
        std::uint64_t key = self->nextKey_++;
        auto list = std::make_shared<List>(*self->observers_);
        list->emplace_back(key, observer);
        self->observers_ = std::move(list);
        std::weak_ptr<SubjectCore> weak = self;
        return Disposable([weak, key] {
            if (auto core = weak.lock()) {
                core->remove(key);
            }
        });
    }

    bool hasObservers() const {
        std::lock_guard lock(mutex_);
        return !observers_->empty();
    }
    bool isStopped() const {
        std::lock_guard lock(mutex_);
        return stopped_;
    }
    std::exception_ptr error() const {
        std::lock_guard lock(mutex_);
        return error_;
    }

    /// The lock guarding the subject's own replay state as well.
    std::recursive_mutex& mutex() const { return mutex_; }

private:
    static void deliverTerminal(const Observer<T>& observer, const std::exception_ptr& error) {
        if (error) {
            observer.onError(error);
        } else {
            observer.onCompleted();
        }
    }

    void remove(std::uint64_t key) {
        std::lock_guard lock(mutex_);
        auto list = std::make_shared<List>();
        list->reserve(observers_->size());
        for (const auto& entry : *observers_) {
            if (entry.first != key) {
                list->push_back(entry);
            }
        }
        observers_ = std::move(list);
    }

    mutable std::recursive_mutex mutex_;
    std::shared_ptr<const List> observers_ = std::make_shared<const List>();
    bool stopped_ = false;
    std::exception_ptr error_;
    std::uint64_t nextKey_ = 0;
};

}  // namespace platform::rx::detail
