/*
 * Each subscription to the merged stream subscribes to the sources in vector order and forwards
 * their values directly to one observer. The sources share a small counted state that decides
 * which single terminal event gets through. Disposing the result disposes every source
 * subscription.
 */
#pragma once
// merge: the events of all sources as they come. It fails with the first
// error of any source and completes when every source has completed.
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/rx/Observable.hpp"

namespace platform::rx {

template <class T>
Observable<T> merge(std::vector<Observable<T>> sources) {
    return Observable<T>([sources = std::move(sources)](const Observer<T>& down) {
        struct State {
            std::mutex mutex;
            std::size_t remaining;
            bool stopped = false;
        };
        auto state = std::make_shared<State>();
        state->remaining = sources.size();
        // With no sources no completion handler would ever run, so the stream completes here.
        if (sources.empty()) {
            down.onCompleted();
            return Disposable();
        }
        std::vector<Disposable> subscriptions;
        subscriptions.reserve(sources.size());
        for (const auto& source : sources) {
            subscriptions.push_back(source.subscribe(Observer<T>(
                [down](const T& value) { down.onNext(value); },
                [state, down](std::exception_ptr e) {
                    {
                        std::lock_guard lock(state->mutex);
                        // Only the first error finds the flag false; later ones return. The lock
                        // ends before the observer is called, so its handlers never run under this
                        // non-recursive mutex.
                        if (std::exchange(state->stopped, true)) {
                            return;
                        }
                    }
                    down.onError(std::move(e));
                },
                [state, down] {
                    {
                        std::lock_guard lock(state->mutex);
                        // With three sources, remaining goes 2, 1, 0 and only the third completion
                        // passes. After an error the count is left alone.
                        if (state->stopped || --state->remaining > 0) {
                            return;
                        }
                        state->stopped = true;
                    }
                    down.onCompleted();
                })));
        }
        return Disposable([subscriptions = std::move(subscriptions)] {
            for (const auto& s : subscriptions) {
                s.dispose();
            }
        });
    });
}

template <class T, class... Rest>
    requires(std::convertible_to<Rest, Observable<T>> && ...)
Observable<T> merge(const Observable<T>& first, const Rest&... rest) {
    // Converts each argument to the same stream type for the vector overload.
    return merge(std::vector<Observable<T>>{first, Observable<T>(rest)...});
}

}  // namespace platform::rx
