#pragma once
// A stream of values: nothing runs until something subscribes, and each
// subscription runs the stream's producer anew. Every subscription goes
// through a guard that delivers nothing after the first terminal event or
// after disposal, and ends its upstream then. Copies share the producer.
//
// Operators are members; the ones taking several streams (combineLatest,
// merge) are free functions in their own headers. Exceptions thrown by the
// closures given to operators become the stream's error, except the fatal
// stop (platform::FatalError), which always propagates.
#include <atomic>
#include <concepts>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/core/Fatal.hpp"
#include "platform/rx/Disposable.hpp"
#include "platform/rx/DisposeBag.hpp"
#include "platform/rx/ErrorDescription.hpp"
#include "platform/rx/Observer.hpp"
#include "platform/rx/Scheduler.hpp"
#include "platform/rx/Unit.hpp"
#include "platform/rx/detail/DisposableSlot.hpp"
#include "platform/rx/detail/Sink.hpp"

namespace platform::rx {

namespace detail {

/// Runs an operator's closure; an exception from it goes to `down` as the
/// error. Returns whether the closure finished normally.
template <class T, class F>
bool runGuarded(const Observer<T>& down, F&& body) {
    try {
        std::forward<F>(body)();
        return true;
    } catch (const platform::FatalError&) {
        throw;
    } catch (...) {
        down.onError(std::current_exception());
        return false;
    }
}

}  // namespace detail

template <class T>
class Observable {
public:
    using Element = T;
    using Producer = std::function<Disposable(const Observer<T>&)>;

    /// A stream that never emits anything.
    Observable() : Observable(Producer([](const Observer<T>&) { return Disposable(); })) {}
    explicit Observable(Producer producer)
        : producer_(std::make_shared<const Producer>(std::move(producer))) {}

    // ---- creation -------------------------------------------------------

    /// A stream whose every subscription runs `subscribe(observer)`; what it
    /// returns is ended when the subscription is disposed or terminates.
    template <class F>
        requires std::is_invocable_r_v<Disposable, F&, const Observer<T>&>
    static Observable create(F subscribe) {
        return Observable(Producer(std::move(subscribe)));
    }

    /// Calls `factory` at each subscription and subscribes to its stream.
    template <class F>
        requires std::convertible_to<std::invoke_result_t<F&>, Observable<T>>
    static Observable deferred(F factory) {
        return Observable([factory = std::move(factory)](const Observer<T>& down) mutable {
            std::optional<Observable<T>> made;
            if (!detail::runGuarded(down, [&] { made.emplace(factory()); })) {
                return Disposable();
            }
            return made->subscribe(down);
        });
    }

    static Observable just(T value) {
        return Observable([value = std::move(value)](const Observer<T>& down) {
            down.onNext(value);
            down.onCompleted();
            return Disposable();
        });
    }
    static Observable empty() {
        return Observable([](const Observer<T>& down) {
            down.onCompleted();
            return Disposable();
        });
    }
    static Observable never() { return Observable(); }
    static Observable error(std::exception_ptr error) {
        return Observable([error = std::move(error)](const Observer<T>& down) {
            down.onError(error);
            return Disposable();
        });
    }
    template <class E>
        requires(!std::same_as<std::decay_t<E>, std::exception_ptr>)
    static Observable error(E&& error) {
        return Observable::error(std::make_exception_ptr(std::forward<E>(error)));
    }

    // ---- subscribing ----------------------------------------------------

    /// The subscription lives while the source holds on to it (a subject
    /// while it lives, a producer through the observer it keeps) or while
    /// the handle returned has not ended it. It ends once, running the
    /// producer's clean-up exactly once: on its terminal event, on dispose()
    /// of the handle (directly or through a dispose bag), or when neither
    /// the source nor the handle holds it any more. Dropping the handle of a
    /// subscription that the source still holds leaves it running.
    Disposable subscribe(const Observer<T>& observer) const {
        auto sink = std::make_shared<detail::Sink<T>>(observer);
        sink->run(*producer_);
        return sink->handle();
    }

    /// An error without an `onError` handler is written to the console.
    Disposable subscribe(OnNext<T> onNext, OnError onError = {},
                         OnCompleted onCompleted = {}) const {
        if (!onError) {
            onError = detail::unhandledErrorReporter();
        }
        return subscribe(Observer<T>(std::move(onNext), std::move(onError), std::move(onCompleted)));
    }

    /// Feeds every event into `observer` (a subject's observer passes
    /// completion and errors on).
    Disposable bind(const Observer<T>& observer) const { return subscribe(observer); }

    /// Feeds the values into a subject, relay or binder.
    template <class Target>
        requires requires(const Target& target) {
            { target.asObserver() } -> std::convertible_to<Observer<T>>;
        }
    Disposable bind(const Target& target) const {
        return subscribe(Observer<T>(target.asObserver()));
    }

    Observable<T> asObservable() const { return *this; }

    // ---- transforming and filtering -------------------------------------

    template <class F>
    auto map(F transform) const -> Observable<std::decay_t<std::invoke_result_t<F&, const T&>>> {
        using U = std::decay_t<std::invoke_result_t<F&, const T&>>;
        return Observable<U>([source = *this, transform](const Observer<U>& down) {
            return source.subscribe(Observer<T>(
                [down, transform](const T& value) mutable {
                    std::optional<U> mapped;
                    if (detail::runGuarded(down, [&] { mapped.emplace(transform(value)); })) {
                        down.onNext(*mapped);
                    }
                },
                detail::forwardError(down.terminal()), detail::forwardCompletion(down.terminal())));
        });
    }

    template <class F>
        requires std::predicate<F&, const T&>
    Observable<T> filter(F predicate) const {
        return Observable<T>([source = *this, predicate](const Observer<T>& down) {
            return source.subscribe(Observer<T>(
                [down, predicate](const T& value) mutable {
                    bool keep = false;
                    if (detail::runGuarded(down, [&] { keep = predicate(value); }) && keep) {
                        down.onNext(value);
                    }
                },
                detail::forwardError(down.terminal()), detail::forwardCompletion(down.terminal())));
        });
    }

    /// Passes a value on only when it differs from the last one passed on.
    Observable<T> distinctUntilChanged() const
        requires std::equality_comparable<T>
    {
        return distinctUntilChanged([](const T& a, const T& b) { return a == b; });
    }

    template <class Equal>
        requires std::predicate<Equal&, const T&, const T&>
    Observable<T> distinctUntilChanged(Equal equal) const {
        return Observable<T>([source = *this, equal](const Observer<T>& down) {
            struct State {
                std::mutex mutex;
                std::optional<T> last;
            };
            auto state = std::make_shared<State>();
            return source.subscribe(Observer<T>(
                [down, equal, state](const T& value) mutable {
                    bool same = false;
                    bool ok = detail::runGuarded(down, [&] {
                        std::lock_guard lock(state->mutex);
                        same = state->last.has_value() && equal(*state->last, value);
                        if (!same) {
                            state->last = value;
                        }
                    });
                    if (ok && !same) {
                        down.onNext(value);
                    }
                },
                detail::forwardError(down.terminal()), detail::forwardCompletion(down.terminal())));
        });
    }

    /// Emits `values` first, then the stream's own events.
    template <class... Vs>
        requires(sizeof...(Vs) > 0 && (std::convertible_to<Vs, T> && ...))
    Observable<T> startWith(Vs&&... values) const {
        std::vector<T> first{T(std::forward<Vs>(values))...};
        return Observable<T>([source = *this, first = std::move(first)](const Observer<T>& down) {
            for (const auto& value : first) {
                down.onNext(value);
            }
            return source.subscribe(down);
        });
    }

    // ---- scheduling -----------------------------------------------------

    /// Delivers every event through `scheduler`, in order. On the main
    /// scheduler that is at once when already on the main executor with
    /// nothing queued, else on a later turn of the main loop.
    Observable<T> observeOn(SchedulerPtr scheduler) const {
        return Observable<T>([source = *this, scheduler](const Observer<T>& down) {
            auto cancelled = std::make_shared<std::atomic<bool>>(false);
            auto post = [cancelled, scheduler](std::function<void()> deliver) {
                scheduler->schedule([cancelled, deliver = std::move(deliver)] {
                    if (!cancelled->load()) {
                        deliver();
                    }
                });
            };
            Disposable upstream = source.subscribe(Observer<T>(
                [down, post](const T& value) { post([down, value] { down.onNext(value); }); },
                [down, post](std::exception_ptr e) { post([down, e] { down.onError(e); }); },
                [down, post] { post([down] { down.onCompleted(); }); }));
            return Disposable([upstream, cancelled] {
                cancelled->store(true);
                upstream.dispose();
            });
        });
    }

    /// Makes the subscription (running the producer) on `scheduler`.
    Observable<T> subscribeOn(SchedulerPtr scheduler) const {
        return Observable<T>([source = *this, scheduler](const Observer<T>& down) {
            auto slot = std::make_shared<detail::DisposableSlot>();
            auto scheduled = scheduler->schedule([slot, source, down] {
                if (!slot->isDisposed()) {
                    slot->set(source.subscribe(down));
                }
            });
            return Disposable([slot, scheduled] {
                scheduled.dispose();
                slot->dispose();
            });
        });
    }

    // ---- time -----------------------------------------------------------

    /// Passes a value on once `dueTime` has gone by without a newer one.
    /// Completion first delivers a value still waiting; an error drops it.
    Observable<T> debounce(Duration dueTime, SchedulerPtr scheduler) const {
        return Observable<T>([source = *this, dueTime, scheduler](const Observer<T>& down) {
            struct State {
                std::mutex mutex;
                std::uint64_t generation = 0;
                std::optional<T> pending;
                detail::DisposableSlot timer;
            };
            auto state = std::make_shared<State>();
            std::weak_ptr<State> weak = state;
            Disposable upstream = source.subscribe(Observer<T>(
                [down, weak, dueTime, scheduler](const T& value) {
                    auto state = weak.lock();
                    if (!state) {
                        return;
                    }
                    std::uint64_t generation = 0;
                    {
                        std::lock_guard lock(state->mutex);
                        generation = ++state->generation;
                        state->pending = value;
                    }
                    state->timer.set(scheduler->scheduleAfter(dueTime, [down, weak, generation] {
                        auto state = weak.lock();
                        if (!state) {
                            return;
                        }
                        std::optional<T> due;
                        {
                            std::lock_guard lock(state->mutex);
                            if (state->generation != generation) {
                                return;
                            }
                            due.swap(state->pending);
                        }
                        if (due) {
                            down.onNext(*due);
                        }
                    }));
                },
                [down, weak](std::exception_ptr e) {
                    if (auto state = weak.lock()) {
                        state->timer.dispose();
                        std::lock_guard lock(state->mutex);
                        state->pending.reset();
                    }
                    down.onError(std::move(e));
                },
                [down, weak] {
                    std::optional<T> due;
                    if (auto state = weak.lock()) {
                        state->timer.dispose();
                        std::lock_guard lock(state->mutex);
                        due.swap(state->pending);
                    }
                    if (due) {
                        down.onNext(*due);
                    }
                    down.onCompleted();
                }));
            return Disposable([upstream, state] {
                upstream.dispose();
                state->timer.dispose();
            });
        });
    }

    /// At most one value per `dueTime`: a value after a quiet period passes
    /// at once; with `latest`, the last value that arrived meanwhile is sent
    /// when the period ends (without it, such values are dropped).
    Observable<T> throttle(Duration dueTime, bool latest, SchedulerPtr scheduler) const {
        return Observable<T>([source = *this, dueTime, latest, scheduler](const Observer<T>& down) {
            struct State {
                std::mutex mutex;
                std::optional<Duration> lastSent;
                std::optional<T> unsent;
                bool completed = false;
                detail::DisposableSlot timer;
            };
            auto state = std::make_shared<State>();
            std::weak_ptr<State> weak = state;
            auto sendNow = [down, scheduler](const std::shared_ptr<State>& state, const T& value) {
                down.onNext(value);
                std::lock_guard lock(state->mutex);
                state->lastSent = scheduler->now();
            };
            Disposable upstream = source.subscribe(Observer<T>(
                [down, weak, dueTime, latest, scheduler, sendNow](const T& value) {
                    auto state = weak.lock();
                    if (!state) {
                        return;
                    }
                    Duration remaining{0};
                    {
                        std::unique_lock lock(state->mutex);
                        if (state->lastSent) {
                            remaining = dueTime - (scheduler->now() - *state->lastSent);
                        }
                        if (remaining <= Duration::zero()) {
                            state->unsent.reset();
                            lock.unlock();
                            sendNow(state, value);
                            return;
                        }
                        if (!latest) {
                            return;
                        }
                        bool inFlight = state->unsent.has_value();
                        state->unsent = value;
                        if (inFlight) {
                            return;
                        }
                    }
                    state->timer.set(scheduler->scheduleAfter(remaining, [down, weak, sendNow] {
                        auto state = weak.lock();
                        if (!state) {
                            return;
                        }
                        std::optional<T> due;
                        bool complete = false;
                        {
                            std::lock_guard lock(state->mutex);
                            due.swap(state->unsent);
                            complete = state->completed;
                        }
                        if (due) {
                            sendNow(state, *due);
                        }
                        if (complete) {
                            down.onCompleted();
                        }
                    }));
                },
                [down, weak](std::exception_ptr e) {
                    if (auto state = weak.lock()) {
                        state->timer.dispose();
                        std::lock_guard lock(state->mutex);
                        state->unsent.reset();
                    }
                    down.onError(std::move(e));
                },
                [down, weak] {
                    if (auto state = weak.lock()) {
                        std::lock_guard lock(state->mutex);
                        if (state->unsent) {
                            state->completed = true;
                            return;
                        }
                    }
                    down.onCompleted();
                }));
            return Disposable([upstream, state] {
                upstream.dispose();
                state->timer.dispose();
            });
        });
    }

    /// Shifts values and completion later by `dueTime`; an error is passed on
    /// at once and drops what was still waiting.
    Observable<T> delay(Duration dueTime, SchedulerPtr scheduler) const {
        return Observable<T>([source = *this, dueTime, scheduler](const Observer<T>& down) {
            auto cancelled = std::make_shared<std::atomic<bool>>(false);
            auto later = [cancelled, dueTime, scheduler](std::function<void()> deliver) {
                scheduler->scheduleAfter(dueTime, [cancelled, deliver = std::move(deliver)] {
                    if (!cancelled->load()) {
                        deliver();
                    }
                });
            };
            Disposable upstream = source.subscribe(Observer<T>(
                [down, later](const T& value) { later([down, value] { down.onNext(value); }); },
                [down, cancelled](std::exception_ptr e) {
                    cancelled->store(true);
                    down.onError(std::move(e));
                },
                [down, later] { later([down] { down.onCompleted(); }); }));
            return Disposable([upstream, cancelled] {
                cancelled->store(true);
                upstream.dispose();
            });
        });
    }

private:
    std::shared_ptr<const Producer> producer_;
};

}  // namespace platform::rx
