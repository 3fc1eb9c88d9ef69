#pragma once
// Bridges that host a contract view or a controller inside a declarative
// (SwiftUI-style) screen. The host makes the UIKit object once, and asks for
// an update after every publication of the observed view store
// (`observe` gives it that signal).
//
//   frittel::FrittelViewRepresentable<CounterView> bridge(store);
//   auto view = bridge.makeUIView();
//   auto watch = bridge.observe([&] { bridge.updateUIView(*view); });
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "FrittelSCA/FrittelView.hpp"
#include "FrittelSCA/Store.hpp"
#include "platform/rx/Disposable.hpp"
#include "platform/uikit/ViewController.hpp"

namespace frittel {

template <FrittelViewType V>
class FrittelViewRepresentable {
public:
    using VM = typename V::VM;
    using Action = typename V::Action;

    explicit FrittelViewRepresentable(StorePtr<std::optional<VM>, Action> store)
        : viewStore(std::make_shared<ViewStore<std::optional<VM>, Action>>(std::move(store))) {}

    /// Over a store of a larger state (the view model built from each state).
    template <class State>
        requires ViewModelWithState<VM> && std::same_as<State, typename VM::State>
    static FrittelViewRepresentable withStateStore(StorePtr<State, Action> stateStore) {
        return FrittelViewRepresentable(scope<std::optional<VM>, Action, State, Action>(
            std::move(stateStore), [](const State& state) { return VM::fromState(state); },
            [](const Action& action) { return action; }));
    }

    /// A new V whose `send` goes to the view store (held strongly); its
    /// `viewController` stays unset.
    std::shared_ptr<V> makeUIView() const {
        auto view = std::make_shared<V>();
        view->setSend([store = viewStore](const Action& action) { store->send(action); });
        return view;
    }
    /// Assigns the view store's current state as the view's model.
    void updateUIView(V& view) const { view.setModel(viewStore->state()); }

    /// Calls `changed` after every publication of the view store (not for
    /// the current state at subscription).
    platform::rx::Disposable observe(std::function<void()> changed) const {
        auto first = std::make_shared<bool>(true);
        return viewStore->publisher().subscribe([first, changed = std::move(changed)](const std::optional<VM>&) {
            if (*first) {
                *first = false;
                return;
            }
            changed();
        });
    }

    std::shared_ptr<ViewStore<std::optional<VM>, Action>> viewStore;
};

class FrittelViewControllerRepresentable {
public:
    using Factory = std::function<std::shared_ptr<platform::ui::ViewController>()>;
    explicit FrittelViewControllerRepresentable(Factory instantiateVC) : instantiateVC(std::move(instantiateVC)) {}

    std::shared_ptr<platform::ui::ViewController> makeUIViewController() const { return instantiateVC(); }
    void updateUIViewController(platform::ui::ViewController&) const {}

    Factory instantiateVC;
};

}  // namespace frittel
