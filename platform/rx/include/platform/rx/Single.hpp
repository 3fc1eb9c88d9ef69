#pragma once
// A stream of exactly one value or one error (a request's outcome). Nothing
// runs until something subscribes; each subscription runs it anew.
#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

#include "platform/rx/Observable.hpp"

namespace platform::rx {

/// What a Single's producer reports to: one success or one failure.
template <class T>
class SingleObserver {
public:
    explicit SingleObserver(Observer<T> observer) : observer_(std::move(observer)) {}

    void success(const T& value) const {
        observer_.onNext(value);
        observer_.onCompleted();
    }
    void failure(std::exception_ptr error) const { observer_.onError(std::move(error)); }
    template <class E>
        requires(!std::same_as<std::decay_t<E>, std::exception_ptr>)
    void failure(E&& error) const {
        failure(std::make_exception_ptr(std::forward<E>(error)));
    }

private:
    Observer<T> observer_;
};

template <class T>
class Single {
public:
    template <class F>
        requires std::is_invocable_r_v<Disposable, F&, const SingleObserver<T>&>
    static Single create(F subscribe) {
        return Single(Observable<T>::create(
            [subscribe = std::move(subscribe)](const Observer<T>& observer) mutable {
                return subscribe(SingleObserver<T>(observer));
            }));
    }
    static Single just(T value) { return Single(Observable<T>::just(std::move(value))); }
    static Single error(std::exception_ptr error) { return Single(Observable<T>::error(std::move(error))); }
    template <class E>
        requires(!std::same_as<std::decay_t<E>, std::exception_ptr>)
    static Single error(E&& error) {
        return Single::error(std::make_exception_ptr(std::forward<E>(error)));
    }

    /// A failure without an `onFailure` handler is written to the console.
    Disposable subscribe(std::function<void(const T&)> onSuccess, OnError onFailure = {}) const {
        return source_.subscribe(OnNext<T>(std::move(onSuccess)), std::move(onFailure));
    }

    Observable<T> asObservable() const { return source_; }

    Single observeOn(SchedulerPtr scheduler) const { return Single(source_.observeOn(std::move(scheduler))); }
    Single subscribeOn(SchedulerPtr scheduler) const { return Single(source_.subscribeOn(std::move(scheduler))); }

    /// Wraps a stream known to emit one value then complete (or fail).
    static Single fromObservable(Observable<T> source) { return Single(std::move(source)); }

private:
    explicit Single(Observable<T> source) : source_(std::move(source)) {}

    Observable<T> source_;
};

}  // namespace platform::rx
