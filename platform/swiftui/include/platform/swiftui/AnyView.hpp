#pragma once
// The declarative view layer: a view is a value that renders itself into
// UIKit views through a Context. The Host renders the whole tree again after
// every change of state it owns or of an observed object, reusing the UIKit
// views, state and models of each identity (the path of the view in the
// tree), and drops those whose identity was not rendered.
//
//   struct Counter {
//       platform::swiftui::AnyView body(platform::swiftui::Context& ctx) const {
//           auto count = ctx.state<int>("count", 0);
//           return Button(std::to_string(count.get()), [count] { count.set(count.get() + 1); });
//       }
//   };
//   auto host = std::make_shared<HostingController>(AnyView(Counter{}));
//
// A view type has either `AnyView body(Context&) const` (composed views) or
// `std::shared_ptr<ui::View> render(Context&) const` (primitives).
#include <concepts>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

namespace platform::ui {
class View;
class ViewController;
}  // namespace platform::ui

namespace platform::swiftui {

class Context;
class Host;
class NavigationScope;

/// The change signal of an observable object (`objectWillChange`).
class ObservableObjectPublisher {
public:
    using Token = std::shared_ptr<std::function<void()>>;
    /// Calls every live subscriber, synchronously.
    void send();
    /// Keeps calling `action` while the token lives.
    Token subscribe(std::function<void()> action);

private:
    std::vector<std::weak_ptr<std::function<void()>>> subscribers_;
};

class ObservableObject {
public:
    virtual ~ObservableObject() = default;
    ObservableObjectPublisher objectWillChange;
};

/// A read-write view of a value kept elsewhere.
template <class T>
class Binding {
public:
    Binding(std::function<T()> get, std::function<void(T)> set) : get_(std::move(get)), set_(std::move(set)) {}
    static Binding constant(T value) {
        return Binding([value] { return value; }, [](T) {});
    }
    T get() const { return get_(); }
    void set(T value) const { set_(std::move(value)); }

private:
    std::function<T()> get_;
    std::function<void(T)> set_;
};

namespace detail {
void invalidateHost(const std::weak_ptr<Host>& host);
}  // namespace detail

/// View state of one identity: lives as long as its view is rendered;
/// setting it renders the host again.
template <class T>
class State {
public:
    State(std::shared_ptr<T> box, std::weak_ptr<Host> host) : box_(std::move(box)), host_(std::move(host)) {}
    const T& get() const { return *box_; }
    void set(T value) const {
        *box_ = std::move(value);
        detail::invalidateHost(host_);
    }
    Binding<T> binding() const {
        return Binding<T>([box = box_] { return *box; }, [self = *this](T value) { self.set(std::move(value)); });
    }

private:
    std::shared_ptr<T> box_;
    std::weak_ptr<Host> host_;
};

class AnyView;

template <class V>
concept ComposedView = requires(const V& v, Context& ctx) {
    { v.body(ctx) } -> std::convertible_to<AnyView>;
};
template <class V>
concept PrimitiveView = requires(const V& v, Context& ctx) {
    { v.render(ctx) } -> std::convertible_to<std::shared_ptr<ui::View>>;
};

/// A type-erased view. The empty view renders nothing.
class AnyView {
public:
    AnyView() = default;
    template <class V>
        requires(!std::same_as<std::remove_cvref_t<V>, AnyView> && (ComposedView<V> || PrimitiveView<V>))
    AnyView(V view);  // NOLINT(google-explicit-constructor)

    /// The UIKit view of this view at the context's identity; null for the empty view.
    std::shared_ptr<ui::View> render(Context& ctx) const;
    bool isEmpty() const { return !render_; }

private:
    std::function<std::shared_ptr<ui::View>(Context&)> render_;
};

/// Where a view renders: its identity, the host's storage, the environment.
class Context {
public:
    Context(std::shared_ptr<Host> host, std::string path, ui::ViewController* controller);

    Host& host() const { return *host_; }
    std::weak_ptr<Host> weakHost() const { return host_; }
    const std::string& path() const { return path_; }
    /// The identity one level below.
    Context child(std::string_view component) const;

    /// The state named `name` of this identity, made from `initial` the first time.
    template <class T>
    State<T> state(std::string_view name, T initial) {
        auto box = slot<T>(name, [&] { return std::make_shared<T>(std::move(initial)); });
        return State<T>(std::move(box), host_);
    }
    /// An object (a UIKit view, a model, a coordinator) kept for this
    /// identity under `name`, made by `make` the first time.
    template <class T, class Make>
    std::shared_ptr<T> slot(std::string_view name, Make&& make) {
        auto key = path_ + "#" + std::string(name) + "@" + typeid(T).name();
        if (auto found = findSlot(key)) return std::static_pointer_cast<T>(found);
        std::shared_ptr<T> made = make();
        storeSlot(key, made);
        return made;
    }

    /// The object of type T placed in the environment above; stops the
    /// process when there is none (as the platform does).
    template <class T>
    std::shared_ptr<T> environmentObject() const {
        auto it = environment_->find(std::type_index(typeid(T)));
        if (it == environment_->end()) missingEnvironmentObject(typeid(T).name());
        return std::static_pointer_cast<T>(it->second);
    }
    /// The object of type T placed in the environment above, or null.
    template <class T>
    std::shared_ptr<T> environmentObjectIfPresent() const {
        auto it = environment_->find(std::type_index(typeid(T)));
        return it == environment_->end() ? nullptr : std::static_pointer_cast<T>(it->second);
    }
    template <class T>
    Context withEnvironmentObject(std::shared_ptr<T> object) const {
        Context copy = *this;
        copy.environment_ = std::make_shared<std::map<std::type_index, std::shared_ptr<void>>>(*environment_);
        (*copy.environment_)[std::type_index(typeid(T))] = std::move(object);
        return copy;
    }

    bool isEnabled() const { return enabled_; }
    Context disabled(bool disabled) const;

    /// Renders the host again when the publisher sends, as long as this
    /// identity is rendered; `action` (optional) runs first.
    void onReceive(ObservableObjectPublisher& publisher, std::function<void()> action = {});

    /// The controller of the page this view is on.
    ui::ViewController* controller() const { return controller_; }
    Context withController(ui::ViewController* controller) const;
    NavigationScope* navigation() const { return navigation_; }
    Context withNavigation(NavigationScope* navigation) const;

    /// Runs `body` as part of an animated change (the layer's changes are
    /// applied at once; the flag is kept for views that animate).
    static void withAnimation(const std::function<void()>& body);

private:
    std::shared_ptr<void> findSlot(const std::string& key) const;
    void storeSlot(const std::string& key, std::shared_ptr<void> object) const;
    [[noreturn]] static void missingEnvironmentObject(const char* type);

    std::shared_ptr<Host> host_;
    std::string path_;
    ui::ViewController* controller_ = nullptr;
    NavigationScope* navigation_ = nullptr;
    bool enabled_ = true;
    std::shared_ptr<std::map<std::type_index, std::shared_ptr<void>>> environment_;
};

template <class V>
    requires(!std::same_as<std::remove_cvref_t<V>, AnyView> && (ComposedView<V> || PrimitiveView<V>))
AnyView::AnyView(V view) {
    render_ = [view = std::move(view)](Context& ctx) -> std::shared_ptr<ui::View> {
        Context inner = ctx.child(typeid(V).name());
        if constexpr (PrimitiveView<V>) {
            return view.render(inner);
        } else {
            AnyView body = view.body(inner);
            return body.render(inner);
        }
    };
}

/// Renders a root view into a UIKit view and renders it again, on a later
/// main turn, after each change.
class Host : public std::enable_shared_from_this<Host> {
public:
    using Root = std::function<std::shared_ptr<ui::View>(Context&)>;
    Host(Root root, ui::ViewController* controller);

    /// Renders now and hands the root UIKit view to `onRendered`.
    void render();
    /// Asks for a render on a later main turn (once, however often asked).
    void invalidate();

    std::function<void(const std::shared_ptr<ui::View>&)> onRendered;
    std::size_t renderCount() const { return renderCount_; }

private:
    friend class Context;
    struct Slot {
        std::shared_ptr<void> object;
        std::size_t generation = 0;
    };
    struct Receiver {
        ObservableObjectPublisher* publisher;
        std::function<void()> action;
    };
    void received(ObservableObjectPublisher* publisher);

    Root root_;
    ui::ViewController* controller_;
    std::unordered_map<std::string, Slot> slots_;
    std::size_t generation_ = 0;
    std::vector<Receiver> receivers_;
    std::map<ObservableObjectPublisher*, ObservableObjectPublisher::Token> subscriptions_;
    bool scheduled_ = false;
    bool rendering_ = false;
    std::size_t renderCount_ = 0;
};

}  // namespace platform::swiftui
