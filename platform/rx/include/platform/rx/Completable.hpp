#pragma once
// A stream that carries no value: it completes or fails once. Nothing runs
// until something subscribes; each subscription runs it anew.
#include <exception>
#include <type_traits>
#include <utility>

#include "platform/rx/Observable.hpp"

namespace platform::rx {

/// What a Completable's producer reports to: completion or one error.
class CompletableObserver {
public:
    explicit CompletableObserver(Observer<Unit> observer) : observer_(std::move(observer)) {}

    void completed() const { observer_.onCompleted(); }
    void error(std::exception_ptr error) const { observer_.onError(std::move(error)); }
    template <class E>
        requires(!std::same_as<std::decay_t<E>, std::exception_ptr>)
    void error(E&& error) const {
        this->error(std::make_exception_ptr(std::forward<E>(error)));
    }

private:
    Observer<Unit> observer_;
};

class Completable {
public:
    template <class F>
        requires std::is_invocable_r_v<Disposable, F&, const CompletableObserver&>
    static Completable create(F subscribe) {
        return Completable(Observable<Unit>::create(
            [subscribe = std::move(subscribe)](const Observer<Unit>& observer) mutable {
                return subscribe(CompletableObserver(observer));
            }));
    }
    static Completable empty() { return Completable(Observable<Unit>::empty()); }
    static Completable error(std::exception_ptr error) {
        return Completable(Observable<Unit>::error(std::move(error)));
    }
    template <class E>
        requires(!std::same_as<std::decay_t<E>, std::exception_ptr>)
    static Completable error(E&& error) {
        return Completable::error(std::make_exception_ptr(std::forward<E>(error)));
    }

    /// An error without an `onError` handler is written to the console.
    Disposable subscribe(OnCompleted onCompleted, OnError onError = {}) const {
        return source_.subscribe(OnNext<Unit>(), std::move(onError), std::move(onCompleted));
    }

    /// The completion as a stream of Unit that emits no value.
    Observable<Unit> asObservable() const { return source_; }

    Completable observeOn(SchedulerPtr scheduler) const {
        return Completable(source_.observeOn(std::move(scheduler)));
    }
    Completable subscribeOn(SchedulerPtr scheduler) const {
        return Completable(source_.subscribeOn(std::move(scheduler)));
    }

private:
    explicit Completable(Observable<Unit> source) : source_(std::move(source)) {}

    Observable<Unit> source_;
};

}  // namespace platform::rx
