#pragma once
// The store of a screen: a state, the actions that change it, a reducer and
// the effects the reducer starts. This is the least of a store/reducer/
// effect architecture that the store-driven view controller needs.
//
//   auto store = frittel::makeStore<Counter, CounterAction>(Counter{}, [](Counter& s, const CounterAction& a) {
//       if (a == CounterAction::increment) ++s.count;
//       return frittel::Effect<CounterAction>::none();
//   });
//   store->send(CounterAction::increment);
//   auto local = frittel::scope<std::optional<CounterVM>, CounterAction>(store, toVM, passThrough);
//
// Sending. `send` runs the reducer on the state and publishes the new state
// to every subscriber of `publisher()`, synchronously, on the calling thread.
// An action sent while the store is already working (from a subscriber, or
// from another thread) is queued and handled, in order, by the thread that
// is working, before it returns: states are published one at a time and in
// the order the actions were handled.
//
// Effects. The reducer returns an Effect: nothing, or a stream of actions
// that the store subscribes to once the new state has been published; each
// action it emits is sent back to the store (on the thread that emits it).
// Effects end with their store.
//
// Publishing. `publisher()` emits the current state on subscription and then
// every state the store publishes, equal or not (no duplicate removal).
//
// Threads. State and queue are guarded by one lock, so actions may come
// from any thread; subscribers receive states on the sending thread and hop
// to main themselves (the view controller receives on the main scheduler).
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "platform/rx/BehaviorSubject.hpp"
#include "platform/rx/Disposable.hpp"
#include "platform/rx/Observable.hpp"

namespace frittel {

namespace rx = platform::rx;

/// Work started by a reducer: nothing, or a stream of actions fed back into
/// the store.
template <class Action>
class Effect {
public:
    static Effect none() { return Effect(); }
    static Effect run(rx::Observable<Action> actions) { return Effect(std::move(actions)); }
    /// One action, sent back at once after the state is published.
    static Effect send(Action action) { return Effect(rx::Observable<Action>::just(std::move(action))); }

    bool isNone() const { return !actions_.has_value(); }
    const std::optional<rx::Observable<Action>>& actions() const { return actions_; }

private:
    Effect() = default;
    explicit Effect(rx::Observable<Action> actions) : actions_(std::move(actions)) {}
    std::optional<rx::Observable<Action>> actions_;
};

/// A store: its state, a way to send actions and the stream of its states.
template <class State, class Action>
class Store {
public:
    virtual ~Store() = default;
    virtual State state() const = 0;
    virtual void send(const Action& action) = 0;
    /// The current state at subscription, then every published state.
    virtual rx::Observable<State> publisher() const = 0;
};

template <class State, class Action>
using StorePtr = std::shared_ptr<Store<State, Action>>;

/// The store that owns a state and runs a reducer over it.
template <class State, class Action>
class ReducerStore final : public Store<State, Action>,
                           public std::enable_shared_from_this<ReducerStore<State, Action>> {
public:
    using Reducer = std::function<Effect<Action>(State&, const Action&)>;

    ReducerStore(State initial, Reducer reducer)
        : state_(initial), reducer_(std::move(reducer)), subject_(std::move(initial)) {}
    ~ReducerStore() override {
        for (auto& effect : effects_) effect.dispose();
    }

    State state() const override {
        std::lock_guard lock(mutex_);
        return state_;
    }

    void send(const Action& action) override {
        {
            std::lock_guard lock(mutex_);
            pending_.push_back(action);
            if (working_) return;
            working_ = true;
        }
        drain();
    }

    rx::Observable<State> publisher() const override { return subject_; }

private:
    void drain() {
        for (;;) {
            std::optional<Action> next;
            std::optional<State> published;  // states need no default value
            Effect<Action> effect = Effect<Action>::none();
            {
                std::lock_guard lock(mutex_);
                if (pending_.empty()) {
                    working_ = false;
                    return;
                }
                next.emplace(std::move(pending_.front()));
                pending_.pop_front();
                effect = reducer_(state_, *next);
                published.emplace(state_);
            }
            subject_.onNext(*published);
            if (auto actions = effect.actions()) start(*actions);
        }
    }

    void start(const rx::Observable<Action>& actions) {
        std::weak_ptr<ReducerStore> weak = this->weak_from_this();
        auto disposable = actions.subscribe([weak](const Action& action) {
            if (auto self = weak.lock()) self->send(action);
        });
        std::lock_guard lock(mutex_);
        effects_.push_back(std::move(disposable));
    }

    mutable std::mutex mutex_;
    State state_;
    Reducer reducer_;
    rx::BehaviorSubject<State> subject_;
    std::deque<Action> pending_;
    bool working_ = false;
    std::vector<rx::Disposable> effects_;
};

template <class State, class Action>
StorePtr<State, Action> makeStore(State initial, typename ReducerStore<State, Action>::Reducer reducer) {
    return std::make_shared<ReducerStore<State, Action>>(std::move(initial), std::move(reducer));
}

/// A view of a parent store: its state through `toLocal`, its actions
/// through `fromLocal`. It keeps the parent alive.
template <class LocalState, class LocalAction, class State, class Action>
class ScopedStore final : public Store<LocalState, LocalAction> {
public:
    ScopedStore(StorePtr<State, Action> parent, std::function<LocalState(const State&)> toLocal,
                std::function<Action(const LocalAction&)> fromLocal)
        : parent_(std::move(parent)), toLocal_(std::move(toLocal)), fromLocal_(std::move(fromLocal)) {}

    LocalState state() const override { return toLocal_(parent_->state()); }
    void send(const LocalAction& action) override { parent_->send(fromLocal_(action)); }
    rx::Observable<LocalState> publisher() const override { return parent_->publisher().map(toLocal_); }

private:
    StorePtr<State, Action> parent_;
    std::function<LocalState(const State&)> toLocal_;
    std::function<Action(const LocalAction&)> fromLocal_;
};

template <class LocalState, class LocalAction, class State, class Action>
StorePtr<LocalState, LocalAction> scope(StorePtr<State, Action> parent,
                                        std::function<LocalState(const State&)> toLocal,
                                        std::function<Action(const LocalAction&)> fromLocal) {
    return std::make_shared<ScopedStore<LocalState, LocalAction, State, Action>>(std::move(parent), std::move(toLocal),
                                                                              std::move(fromLocal));
}

/// What a view sees of a store: the states, all of them, and sending.
template <class State, class Action>
class ViewStore {
public:
    explicit ViewStore(StorePtr<State, Action> store) : store_(std::move(store)) {}

    State state() const { return store_->state(); }
    void send(const Action& action) const { store_->send(action); }
    /// The current state at subscription, then every state; equal states
    /// are not removed.
    rx::Observable<State> publisher() const { return store_->publisher(); }
    const StorePtr<State, Action>& store() const { return store_; }

private:
    StorePtr<State, Action> store_;
};

}  // namespace frittel
