#pragma once
// What the subjects share: the list of observers (in subscription order),
// the terminal state, and delivery. Values are delivered outside the lock,
// to a snapshot of the observers, so observers may emit, subscribe and
// dispose from inside their handlers; a subject may be fed from any thread.
//
// Everything but the delivery of a value is the same for every element type
// and lives in SubjectCoreBase, built once in the library; SubjectCore<T>
// adds the typed delivery.
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/rx/Disposable.hpp"
#include "platform/rx/Observer.hpp"

namespace platform::rx::detail {

class SubjectCoreBase : public std::enable_shared_from_this<SubjectCoreBase> {
public:
    /// A registered observer: its handlers, seen through their terminal part
    /// (null for an observer that ignores every event).
    struct Entry {
        std::uint64_t key;
        TerminalPtr observer;
    };
    using List = std::vector<Entry>;

    SubjectCoreBase();
    SubjectCoreBase(const SubjectCoreBase&) = delete;
    SubjectCoreBase& operator=(const SubjectCoreBase&) = delete;
    virtual ~SubjectCoreBase();

    /// Ends the subject (first terminal event only) and forgets its observers.
    void terminate(std::exception_ptr error);

    bool hasObservers() const;
    bool isStopped() const;
    std::exception_ptr error() const;

    /// The lock guarding the subject's own replay state as well.
    std::recursive_mutex& mutex() const { return mutex_; }

    /// Handlers feeding the terminal events into the subject.
    static OnError errorInput(std::shared_ptr<SubjectCoreBase> core);
    static OnCompleted completionInput(std::shared_ptr<SubjectCoreBase> core);

protected:
    /// Under the lock: whether the subject has ended, and the observers to
    /// deliver a value to.
    bool stoppedLocked() const { return stopped_; }
    std::shared_ptr<const List> observersLocked() const { return observers_; }

    /// Under the lock, after the replay: delivers the terminal event of an
    /// ended subject, or registers `observer` and returns its subscription.
    Disposable add(TerminalPtr observer);

private:
    void remove(std::uint64_t key);

    mutable std::recursive_mutex mutex_;
    std::shared_ptr<const List> observers_;
    bool stopped_ = false;
    std::exception_ptr error_;
    std::uint64_t nextKey_ = 0;
};

template <class T>
class SubjectCore : public SubjectCoreBase {
public:
    /// Delivers a value unless the subject has ended; `update` runs first,
    /// under the lock (it stores the value for replay).
    template <class Update>
    void next(const T& value, Update&& update) {
        std::shared_ptr<const List> observers;
        {
            std::lock_guard lock(mutex());
            if (stoppedLocked()) {
                return;
            }
            update();
            observers = observersLocked();
        }
        for (const auto& entry : *observers) {
            // Only observers of T are registered (subscribe below).
            if (entry.observer) {
                static_cast<const ObserverHandlers<T>&>(*entry.observer).onNext(value);
            }
        }
    }

    /// Registers `observer`. `replay(observer, stopped)` runs under the lock
    /// first (each subject hands over what it keeps); an ended subject then
    /// delivers its terminal event and registers nothing.
    template <class Replay>
    static Disposable subscribe(const std::shared_ptr<SubjectCore>& self, const Observer<T>& observer,
                                Replay&& replay) {
        std::lock_guard lock(self->mutex());
        replay(observer, self->stoppedLocked());
        return self->add(observer.terminal());
    }
};

}  // namespace platform::rx::detail
