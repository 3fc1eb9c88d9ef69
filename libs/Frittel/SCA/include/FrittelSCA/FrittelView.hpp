#pragma once
// The view contract of store-driven screens.
//
// A view receives its whole state as one optional view model (`model`) and
// reports what the user does only through `send`. Every assignment of
// `model` calls `update(oldModel)` with the model it had before, also when
// the new one is equal or none: views that want to skip work compare the two
// themselves. `send` is set by whoever installs the view (the view
// controller, a hosting bridge); reading it before that stops the process,
// so nothing in the initialiser, `setup()`, `style()`, `update()` or layout
// may send an action. The library never calls `setup()` or `style()`: a view
// calls them from its own initialiser.
//
//   class CounterView : public frittel::FrittelView<CounterVM, CounterAction> {
//   public:
//       CounterView() { setup(); }
//       void setup() override { ... plus->addTarget([this](auto&) { send()(CounterAction::increment); }, ...); }
//       void update(const std::optional<CounterVM>& old) override { label->setText(...); }
//   };
//
// Only views (platform::ui::View subclasses) adopt the contract. The view's
// `viewController` is a non-owning reference to the controller that shows
// it; it reads as none once that controller is gone. Main thread only.
#include <concepts>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/core/Fatal.hpp"
#include "platform/uikit/NavigationBar.hpp"
#include "platform/uikit/NavigationItem.hpp"
#include "platform/uikit/View.hpp"
#include "platform/uikit/ViewController.hpp"

namespace frittel {

/// The stop message of reading `send` before it was set.
extern const std::string_view kSendBeforeSetMessage;

/// The part of the contract that does not depend on the model: the
/// controller that shows the view.
class AnyFrittelView {
public:
    virtual ~AnyFrittelView() = default;

    /// The controller that shows the view, while it exists.
    platform::ui::ViewController* viewController() const;
    void setViewController(platform::ui::ViewController* controller);
    /// The navigation bar of the controller's navigation controller.
    platform::ui::NavigationBar* navigationBar() const;
    /// The controller's navigation item.
    platform::ui::NavigationItem* navigationItem() const;

    /// This object as the view it is.
    platform::ui::View& asView();
    const platform::ui::View& asView() const;

private:
    std::weak_ptr<platform::ui::Responder> viewController_;
};

/// The contract over a view class `Base` (a plain view by default).
template <class ViewModel, class ActionType, class Base = platform::ui::View>
    requires std::derived_from<Base, platform::ui::View>
class FrittelView : public Base, public AnyFrittelView {
public:
    using VM = ViewModel;
    using Action = ActionType;
    using Send = std::function<void(const Action&)>;
    using Base::Base;
    /// The contract's controller reference (not the platform's "controller
    /// whose root view this is").
    using AnyFrittelView::viewController;

    /// The current model; none before the first assignment.
    virtual const std::optional<VM>& model() const { return model_; }
    /// Stores the model, then renders it: `update` with the previous one.
    virtual void setModel(std::optional<VM> model) {
        std::optional<VM> old = this->model();
        model_ = std::move(model);
        update(old);
    }

    /// The closure that carries actions out of the view; stops the process
    /// when it was never set.
    const Send& send() const {
        if (!send_) platform::fatalError(kSendBeforeSetMessage);
        return send_;
    }
    void setSend(Send send) { send_ = std::move(send); }

    virtual void setup() {}
    virtual void style() {}
    virtual void update(const std::optional<VM>& oldModel) = 0;

    // Closures that send through this view (held weakly: once the view is
    // gone they do nothing). Make them for handlers that run after `send`
    // is set.

    /// Sends the transformed value; nothing when the transform yields none.
    template <class T>
    std::function<void(const T&)> sendClosure(std::function<std::optional<Action>(const T&)> transform) {
        return [weak = weakSelf(), transform = std::move(transform)](const T& value) {
            if (auto self = lockSelf(weak))
                if (auto action = transform(value)) self->send()(*action);
        };
    }
    /// Sends the value transformed with the view; nothing when it yields none.
    template <class T, class V>
    std::function<void(const T&)> sendClosureWithView(std::function<std::optional<Action>(const T&, V&)> transform) {
        return [weak = weakSelf(), transform = std::move(transform)](const T& value) {
            if (auto self = lockSelf(weak))
                if (auto* view = dynamic_cast<V*>(self.get()))
                    if (auto action = transform(value, *view)) self->send()(*action);
        };
    }
    /// Ignores its input and sends the fixed action.
    template <class T>
    std::function<void(const T&)> sendClosureIgnoring(Action action) {
        return [weak = weakSelf(), action = std::move(action)](const T&) {
            if (auto self = lockSelf(weak)) self->send()(action);
        };
    }
    /// Sends the fixed action.
    std::function<void()> sendClosure(Action action) {
        return [weak = weakSelf(), action = std::move(action)] {
            if (auto self = lockSelf(weak)) self->send()(action);
        };
    }

private:
    std::weak_ptr<platform::ui::Responder> weakSelf() { return this->weak_from_this(); }
    static std::shared_ptr<FrittelView> lockSelf(const std::weak_ptr<platform::ui::Responder>& weak) {
        auto strong = weak.lock();
        if (!strong) return nullptr;
        return std::dynamic_pointer_cast<FrittelView>(strong);
    }

    std::optional<VM> model_;
    Send send_;
};

/// A view type that adopts the contract.
template <class V>
concept FrittelViewType = std::derived_from<V, platform::ui::View> && std::derived_from<V, AnyFrittelView> &&
                          requires(V& view, std::optional<typename V::VM> model, const typename V::Action& action) {
                              view.setModel(model);
                              view.send()(action);
                          };

/// A view model built from a larger store state: `VM::fromState(state)`
/// builds it, or yields none.
template <class VM>
concept ViewModelWithState = requires(const typename VM::State& state) {
    { VM::fromState(state) } -> std::same_as<std::optional<VM>>;
};

}  // namespace frittel
