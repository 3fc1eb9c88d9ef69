/*
 * Each subscription to the combined stream builds one shared state and subscribes to every source
 * with an observer bound to its tuple position. The observers update that state under its mutex,
 * decide there whether to emit or stop, and call downstream only after unlocking. Once stopped is
 * set, by an error or by completion, later events from any source are dropped.
 */
#pragma once
// combineLatest: once every source has emitted, emits the tuple of their
// latest values, and again on every later value of any source. It fails with
// the first error of any source; it completes when every source has
// completed, or at once when a source completes without having emitted
// (no combination can follow then).
#include <array>
#include <cstddef>
#include <mutex>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

#include "platform/rx/Observable.hpp"

namespace platform::rx {

namespace detail {

template <class... Ts>
struct CombineLatestState {
    std::mutex mutex;
    // An empty optional means that source has not emitted yet, which keeps a missing value
    // distinct from a default one.
    std::tuple<std::optional<Ts>...> latest;
    std::array<bool, sizeof...(Ts)> done{};
    std::size_t doneCount = 0;
    bool stopped = false;

    bool hasAll() const {
        return std::apply([](const auto&... v) { return (v.has_value() && ...); }, latest);
    }
    // Call only when hasAll() is true, since each optional is dereferenced unchecked.
    std::tuple<Ts...> values() const {
        return std::apply([](const auto&... v) { return std::tuple<Ts...>(*v...); }, latest);
    }
};

template <std::size_t I, class... Ts>
Disposable subscribeCombined(const std::shared_ptr<CombineLatestState<Ts...>>& state,
                             const Observable<std::tuple_element_t<I, std::tuple<Ts...>>>& source,
                             const Observer<std::tuple<Ts...>>& down) {
    using T = std::tuple_element_t<I, std::tuple<Ts...>>;
    return source.subscribe(Observer<T>(
        [state, down](const T& value) {
            // Filled under the lock but sent after it is released, so a downstream handler that
            // makes a source emit again does not deadlock on the mutex.
            std::optional<std::tuple<Ts...>> combined;
            {
                std::lock_guard lock(state->mutex);
                if (state->stopped) {
                    return;
                }
                std::get<I>(state->latest) = value;
                if (state->hasAll()) {
                    combined.emplace(state->values());
                }
            }
            if (combined) {
                down.onNext(*combined);
            }
        },
        [state, down](std::exception_ptr e) {
            {
                std::lock_guard lock(state->mutex);
                if (state->stopped) {
                    return;
                }
                // Set before the error goes out, so that of several failing sources only the first
                // is reported.
                state->stopped = true;
            }
            down.onError(std::move(e));
        },
        [state, down] {
            {
                std::lock_guard lock(state->mutex);
                // A source is counted once even if it reports completion again; a double count
                // could end the stream while another source is still active.
                if (state->stopped || state->done[I]) {
                    return;
                }
                state->done[I] = true;
                ++state->doneCount;
                bool neverEmitted = !std::get<I>(state->latest).has_value();
                // With two sources, if the first completes after emitting, doneCount is 1 of 2 and
                // the stream carries on with its last value. Had it completed without emitting,
                // the stream would stop here.
                if (state->doneCount < sizeof...(Ts) && !neverEmitted) {
                    return;
                }
                state->stopped = true;
            }
            down.onCompleted();
        }));
}

template <class... Ts, std::size_t... Is>
Observable<std::tuple<Ts...>> combineLatestImpl(std::index_sequence<Is...>, Observable<Ts>... sources) {
    return Observable<std::tuple<Ts...>>(
        [sources = std::make_tuple(std::move(sources)...)](const Observer<std::tuple<Ts...>>& down) {
            // Made anew for each subscriber, so subscribers do not share latest values or
            // completion counts.
            auto state = std::make_shared<CombineLatestState<Ts...>>();
            // The braced list subscribes from left to right. If the first source emits 1, 2, 3
            // while being subscribed and the second then emits 10, the first tuple is (3, 10); the
            // earlier values are overwritten unseen.
            std::array<Disposable, sizeof...(Ts)> subscriptions{
                subscribeCombined<Is, Ts...>(state, std::get<Is>(sources), down)...};
            // Disposing the combined subscription disposes the subscription to every source.
            return Disposable([subscriptions] {
                for (const auto& s : subscriptions) {
                    s.dispose();
                }
            });
        });
}

}  // namespace detail

template <class... Ts>
    requires(sizeof...(Ts) >= 2)
Observable<std::tuple<Ts...>> combineLatest(const Observable<Ts>&... sources) {
    return detail::combineLatestImpl<Ts...>(std::index_sequence_for<Ts...>{}, sources...);
}

/// combineLatest of two sources through `combine(a, b)`.
template <class A, class B, class F>
    requires std::invocable<F&, const A&, const B&>
auto combineLatest(const Observable<A>& a, const Observable<B>& b, F combine) {
    // With no function argument this picks the tuple overload above; map then spreads each tuple
    // into the arguments of combine.
    return combineLatest(a, b).map(
        [combine](const std::tuple<A, B>& t) mutable { return std::apply(combine, t); });
}

/// combineLatest of three sources through `combine(a, b, c)`.
template <class A, class B, class C, class F>
    requires std::invocable<F&, const A&, const B&, const C&>
auto combineLatest(const Observable<A>& a, const Observable<B>& b, const Observable<C>& c, F combine) {
    return combineLatest(a, b, c).map(
        [combine](const std::tuple<A, B, C>& t) mutable { return std::apply(combine, t); });
}

}  // namespace platform::rx
