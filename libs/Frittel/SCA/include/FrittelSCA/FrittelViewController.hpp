#pragma once
// The controller of a store-driven screen: it owns a store whose state is
// the optional view model of its root view V, hands every state the store
// publishes to the view as its `model`, and forwards the view's actions to
// the store.
//
//   auto store = frittel::makeStore<std::optional<CounterVM>, CounterAction>(CounterVM{}, reducer);
//   auto controller = std::make_shared<frittel::FrittelViewController<CounterView>>(store);
//   window->setRootViewController(controller);
//
// Life: created (store and callbacks kept, no view) -> loadView (the root
// view is made with its plain initialiser; its `send` holds the controller
// weakly and sends to the view store; its `viewController` is set) ->
// viewDidLoad (subscribes; the first model arrives at once) -> appearing and
// disappearing, each callback after the base call -> destroyed (the
// subscription ends; the view, if held elsewhere, sends nothing more).
//
// Delivery runs on the main scheduler: a state published on the main thread
// reaches the view before the store's `send` returns; one published on
// another thread reaches it on a later main turn. No duplicate removal: each
// publication is one model assignment. Main thread only.
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "FrittelSCA/FrittelView.hpp"
#include "FrittelSCA/Store.hpp"
#include "FrittelElements/FatalMessages.hpp"
#include "platform/core/Fatal.hpp"
#include "platform/rx/Disposable.hpp"
#include "platform/rx/MainScheduler.hpp"
#include "platform/uikit/ViewController.hpp"

namespace frittel {

/// The part of the controller that does not depend on its view type (for
/// the child-controller helpers).
class AnyFrittelViewController : public platform::ui::ViewController {
public:
    /// The root view made by loadView.
    virtual platform::ui::View& rootViewBase() = 0;
};

template <FrittelViewType V>
class FrittelViewController : public AnyFrittelViewController {
public:
    using VM = typename V::VM;
    using Action = typename V::Action;
    using StoreType = Store<std::optional<VM>, Action>;
    using Callback = std::function<void(FrittelViewController&)>;

    explicit FrittelViewController(StorePtr<std::optional<VM>, Action> store, Callback onViewWillAppear = {},
                                   Callback onViewDidAppear = {}, Callback onViewWillDisappear = {},
                                   Callback onViewDidDisappear = {})
        : store_(std::move(store)),
          onViewWillAppear(std::move(onViewWillAppear)),
          onViewDidAppear(std::move(onViewDidAppear)),
          onViewWillDisappear(std::move(onViewWillDisappear)),
          onViewDidDisappear(std::move(onViewDidDisappear)) {}

    /// Over a store of a larger state: the view model is built from each
    /// state (none when it cannot be), actions pass unchanged.
    template <class State>
        requires ViewModelWithState<VM> && std::same_as<State, typename VM::State>
    static std::shared_ptr<FrittelViewController> withStateStore(StorePtr<State, Action> stateStore,
                                                                 Callback onViewWillAppear = {},
                                                                 Callback onViewDidAppear = {},
                                                                 Callback onViewWillDisappear = {},
                                                                 Callback onViewDidDisappear = {}) {
        return std::make_shared<FrittelViewController>(scopeToViewModel(std::move(stateStore)),
                                                       std::move(onViewWillAppear), std::move(onViewDidAppear),
                                                       std::move(onViewWillDisappear), std::move(onViewDidDisappear));
    }

    /// A closure that makes a new controller over the store each time it is
    /// called (the factory a hosting bridge takes).
    template <class State>
        requires ViewModelWithState<VM> && std::same_as<State, typename VM::State>
    static std::function<std::shared_ptr<platform::ui::ViewController>()> makeInstantiateVC(
        StorePtr<State, Action> stateStore) {
        return [stateStore]() -> std::shared_ptr<platform::ui::ViewController> {
            return withStateStore(stateStore);
        };
    }

    /// Creation from an archive is not supported: stops the process.
    [[noreturn]] static std::shared_ptr<FrittelViewController> fromCoder() { platform::fatalError(kInitCoderMessage); }

    ~FrittelViewController() override {
        if (storeSubscriptionCancellable) storeSubscriptionCancellable->dispose();
    }

    const StorePtr<std::optional<VM>, Action>& store() const { return store_; }

    /// The view store over `store`, made on first use.
    virtual ViewStore<std::optional<VM>, Action>& viewStore() {
        if (!viewStore_) viewStore_.emplace(store_);
        return *viewStore_;
    }
    virtual void setViewStore(ViewStore<std::optional<VM>, Action> viewStore) { viewStore_.emplace(std::move(viewStore)); }

    /// The controller's view as the V that loadView made.
    virtual V& rootView() {
        auto* v = dynamic_cast<V*>(view().get());
        if (!v) platform::fatalError("FrittelViewController: the root view is not the view loadView created");
        return *v;
    }
    platform::ui::View& rootViewBase() override { return rootView(); }

    /// Feeds every state of the view store to the root view, on the main
    /// scheduler, replacing (and so ending) the subscription held before.
    virtual void subscribeToStore() {
        if (storeSubscriptionCancellable) storeSubscriptionCancellable->dispose();
        auto weak = weakAs<FrittelViewController>();
        storeSubscriptionCancellable =
            viewStore().publisher().observeOn(platform::rx::MainScheduler::instance()).subscribe(
                [weak](const std::optional<VM>& state) {
                    if (auto self = weak.lock()) self->rootView().setModel(state);
                });
    }

    void loadView() override {
        auto root = std::make_shared<V>();
        auto weak = weakAs<FrittelViewController>();
        root->setSend([weak](const Action& action) {
            if (auto self = weak.lock()) self->viewStore().send(action);
        });
        root->setViewController(this);
        setView(std::move(root));
    }

    void viewDidLoad() override {
        AnyFrittelViewController::viewDidLoad();
        subscribeToStore();
    }
    void viewWillAppear(bool animated) override {
        AnyFrittelViewController::viewWillAppear(animated);
        if (onViewWillAppear) onViewWillAppear(*this);
    }
    void viewDidAppear(bool animated) override {
        AnyFrittelViewController::viewDidAppear(animated);
        if (onViewDidAppear) onViewDidAppear(*this);
    }
    void viewWillDisappear(bool animated) override {
        AnyFrittelViewController::viewWillDisappear(animated);
        if (onViewWillDisappear) onViewWillDisappear(*this);
    }
    void viewDidDisappear(bool animated) override {
        AnyFrittelViewController::viewDidDisappear(animated);
        if (onViewDidDisappear) onViewDidDisappear(*this);
    }

    /// The subscription that feeds the root view; none until the view loaded.
    std::optional<platform::rx::Disposable> storeSubscriptionCancellable;

private:
    template <class State>
    static StorePtr<std::optional<VM>, Action> scopeToViewModel(StorePtr<State, Action> stateStore) {
        return scope<std::optional<VM>, Action, State, Action>(
            std::move(stateStore), [](const State& state) { return VM::fromState(state); },
            [](const Action& action) { return action; });
    }

    StorePtr<std::optional<VM>, Action> store_;
    std::optional<ViewStore<std::optional<VM>, Action>> viewStore_;

public:
    Callback onViewWillAppear;
    Callback onViewDidAppear;
    Callback onViewWillDisappear;
    Callback onViewDidDisappear;
};

}  // namespace frittel
