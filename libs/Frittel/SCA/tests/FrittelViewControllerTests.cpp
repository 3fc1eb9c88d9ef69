// The view contract and the store-driven controller, driven through the UI
// test driver: taps reach the store, states reach the view.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "FrittelSCA/ChildControllers.hpp"
#include "FrittelSCA/ContainerView.hpp"
#include "FrittelSCA/FrittelViewController.hpp"
#include "FrittelSCA/Representables.hpp"
#include "FrittelSCA/Store.hpp"
#include "platform/concurrency/DispatchQueue.hpp"
#include "platform/testing/World.hpp"
#include "platform/uikit/Button.hpp"
#include "platform/uikit/Label.hpp"
#include "platform/uikit/NavigationController.hpp"
#include "platform/uikit/UIDriver.hpp"
#include "platform/uikit/Window.hpp"
#include "platform/uikit/testing/ScreenTest.hpp"

using platform::ui::test::byId;

namespace {

using namespace std::chrono_literals;
using platform::ui::Rect;
using platform::ui::View;

// State and fromState are what withStateStore<int> needs to derive the model from an int store:
// state 5 gives count 5, state -1 gives nullopt.
struct CounterVM {
    int count = 0;
    using State = int;
    /// Negative counts make no view model.
    static std::optional<CounterVM> fromState(const int& state) {
        if (state < 0) return std::nullopt;
        return CounterVM{state};
    }
    // The comparisons of std::optional<CounterVM> in the tests below rest on this operator.
    friend bool operator==(const CounterVM&, const CounterVM&) = default;
};

// The meaning of reset depends on the reducer: reduceCount sets -1, reduceVM empties the optional,
// and the effect test starts an effect with it. A noop leaves the state alone but is still
// published.
enum class CounterAction { increment, reset, noop };

/// A counter screen: a label with the count and a plus button.
class CounterView : public frittel::FrittelView<CounterVM, CounterAction> {
public:
    // The label and plus initializers have run before this body, so setup can already use both.
    // Called from the constructor, setup resolves to the override in this class, even for a
    // derived object.
    CounterView() : FrittelView(Rect{0, 0, 320, 480}) { setup(); }

    void setup() override {
        label->setAccessibilityIdentifier("count");
        label->setFrame({10, 10, 200, 30});
        addSubview(label);
        plus->setAccessibilityIdentifier("plus");
        plus->setTitle("+");
        plus->setFrame({10, 60, 80, 44});
        // send() is looked up at each tap, not while setup runs, because the closure is installed
        // only after construction. The captured this is not owning, which avoids a cycle through
        // the button that the view holds.
        plus->addTarget([this](platform::ui::Control&) { send()(CounterAction::increment); },
                        platform::ui::ControlEvent::touchUpInside);
        addSubview(plus);
    }

    void update(const std::optional<CounterVM>& oldModel) override {
        // Recorded on every call, so the size of olds doubles as the number of updates.
        olds.push_back(oldModel);
        label->setText(model() ? std::to_string(model()->count) : std::string("none"));
    }

    std::vector<std::optional<CounterVM>> olds;
    std::shared_ptr<platform::ui::Label> label = std::make_shared<platform::ui::Label>();
    std::shared_ptr<platform::ui::Button> plus = std::make_shared<platform::ui::Button>();
};

using Controller = frittel::FrittelViewController<CounterView>;

// Reset goes to -1 because fromState turns a negative count into no view model, which lets a test
// drive the view to its empty display.
frittel::Effect<CounterAction> reduceCount(int& state, const CounterAction& action) {
    switch (action) {
        case CounterAction::increment: ++state; break;
        case CounterAction::reset: state = -1; break;
        case CounterAction::noop: break;
    }
    return frittel::Effect<CounterAction>::none();
}

// Works on the optional model directly, for stores used without scoping. An increment on an empty
// state starts at 1, and noop matches neither condition.
frittel::Effect<CounterAction> reduceVM(std::optional<CounterVM>& state, const CounterAction& action) {
    if (action == CounterAction::increment) state = CounterVM{state ? state->count + 1 : 1};
    if (action == CounterAction::reset) state.reset();
    return frittel::Effect<CounterAction>::none();
}

class FrittelScreen : public platform::ui::test::ScreenTest {};

// Follows a tap through the view's send, the store and reduceCount, then back through fromState to
// update. The text is checked right after the taps, with no settling in between.
TEST_F(FrittelScreen, TapsGoThroughTheStoreAndEveryStateReachesTheView) {
    auto store = frittel::makeStore<int, CounterAction>(0, reduceCount);
    std::vector<std::string> log;
    auto controller = Controller::withStateStore<int>(
        store, [&](Controller&) { log.push_back("willAppear"); }, [&](Controller&) { log.push_back("didAppear"); });
    auto window = show(controller);
    EXPECT_EQ(ui.text(byId("count")), "0");
    EXPECT_EQ(log, (std::vector<std::string>{"willAppear", "didAppear"}));
    EXPECT_EQ(controller->rootView().viewController(), controller.get());

    ui.tap(byId("plus"));
    ui.tap(byId("plus"));
    EXPECT_EQ(ui.text(byId("count")), "2");
    EXPECT_EQ(store->state(), 2);

    // A state from which no view model can be built reaches the view as none.
    store->send(CounterAction::reset);
    EXPECT_EQ(ui.text(byId("count")), "none");

    // Equal states are delivered too: one update per publication.
    const auto updates = controller->rootView().olds.size();
    // The state is -1 since the reset, so both publications carry an empty model. A duplicate
    // filter anywhere between store and view would leave the count of updates unchanged.
    store->send(CounterAction::noop);
    store->send(CounterAction::noop);
    EXPECT_EQ(controller->rootView().olds.size(), updates + 2);
}

// Uses a bare view with no store or controller. Each entry of olds is the model held before that
// assignment: none, then 3, then 3 again, so the second, equal assignment ran update as well.
TEST_F(FrittelScreen, AssigningTheModelAlwaysUpdatesWithTheOldModel) {
    CounterView view;
    EXPECT_FALSE(view.model().has_value());
    view.setModel(CounterVM{3});
    view.setModel(CounterVM{3});
    view.setModel(std::nullopt);
    ASSERT_EQ(view.olds.size(), 3u);
    EXPECT_EQ(view.olds[0], std::nullopt);
    EXPECT_EQ(view.olds[1], CounterVM{3});
    EXPECT_EQ(view.olds[2], CounterVM{3});
}

// The view goes straight into a window without a controller, so it can be tapped while nothing has
// set its send closure.
TEST_F(FrittelScreen, SendingBeforeTheViewIsInstalledStopsWithTheFixedMessage) {
    auto view = std::make_shared<CounterView>();
    auto window = std::make_shared<platform::ui::Window>();
    window->addSubview(view);
    window->makeKeyAndVisible();
    try {
        ui.tap(byId("plus"));
        // Without this line the test would pass if the tap returned normally.
        FAIL() << "expected the fatal stop";
    } catch (const platform::FatalError& error) {
        EXPECT_EQ(std::string(error.message()), std::string(frittel::kSendBeforeSetMessage));
        EXPECT_EQ(std::string(error.message()).size(), 512u);
    }
}

// The first send runs on the main thread, so the model is 1 as soon as send returns. The second
// runs on a background queue, and its state has to hop to main before the view sees it.
TEST_F(FrittelScreen, MainThreadStatesArriveBeforeSendReturnsOthersOnALaterTurn) {
    auto store = frittel::makeStore<std::optional<CounterVM>, CounterAction>(CounterVM{0}, reduceVM);
    auto controller = std::make_shared<Controller>(store);
    auto window = show(controller);
    auto& view = controller->rootView();

    store->send(CounterAction::increment);
    EXPECT_EQ(view.model(), CounterVM{1});  // before anything else runs

    platform::DispatchQueue::global().async([store] { store->send(CounterAction::increment); });
    world.runOneTurn();  // the background job sends; delivery is queued on main
    // The reducer has already run in the background job, so the store is at 2 while the view still
    // holds 1. Draining the main queue closes that gap.
    EXPECT_EQ(store->state(), CounterVM{2});
    EXPECT_EQ(view.model(), CounterVM{1});
    ui.runUntilIdle();
    EXPECT_EQ(view.model(), CounterVM{2});
}

TEST_F(FrittelScreen, AReleasedControllerStopsFeedingAndSendingForItsView) {
    auto store = frittel::makeStore<std::optional<CounterVM>, CounterAction>(CounterVM{0}, reduceVM);
    auto controller = std::make_shared<Controller>(store);
    controller->loadViewIfNeeded();
    // This second owner keeps the view alive after the controller is released, so the view's
    // behaviour without it can be checked.
    auto view = std::static_pointer_cast<CounterView>(controller->view());
    ASSERT_TRUE(controller->storeSubscriptionCancellable.has_value());
    // Copied out because the field disappears with the controller; the copy still reports whether
    // the subscription was disposed.
    const auto subscription = *controller->storeSubscriptionCancellable;
    EXPECT_EQ(view->model(), CounterVM{0});

    // This must drop the last strong reference. If the view or the subscription owned the
    // controller, it would survive here and the next two checks would fail.
    controller.reset();
    EXPECT_TRUE(subscription.isDisposed());
    EXPECT_EQ(view->viewController(), nullptr);

    // Later states and taps go nowhere.
    store->send(CounterAction::increment);
    EXPECT_EQ(view->model(), CounterVM{0});
    auto window = std::make_shared<platform::ui::Window>();
    window->addSubview(view);
    window->makeKeyAndVisible();
    ui.tap(byId("plus"));
    // The 1 comes from the direct send above. A tap that still reached the store would have made
    // it 2.
    EXPECT_EQ(store->state(), CounterVM{1});
}

TEST_F(FrittelScreen, EffectsFeedTheirActionsBackIntoTheStore) {
    // Here reset leaves the number alone and returns an effect, so the increment that follows can
    // only come from that effect.
    auto store = frittel::makeStore<int, CounterAction>(0, [](int& s, const CounterAction& a) {
        if (a == CounterAction::reset) return frittel::Effect<CounterAction>::send(CounterAction::increment);
        if (a == CounterAction::increment) ++s;
        return frittel::Effect<CounterAction>::none();
    });
    std::vector<int> seen;
    auto watch = store->publisher().subscribe([&](const int& s) { seen.push_back(s); });
    store->send(CounterAction::reset);
    // The first 0 is the current state at subscription, the second is published for reset, and the
    // 1 follows from the effect's increment. The effect starts only after reset's own state is
    // out, which fixes this order.
    EXPECT_EQ(seen, (std::vector<int>{0, 0, 1}));
    // The subscriber writes to seen by reference, so it is ended while seen still exists.
    watch.dispose();
}

class ChildScreens : public FrittelScreen {
protected:
    // Each child gets a store of its own, so the number in its label tells which child is showing.
    std::shared_ptr<Controller> child(int start) {
        auto store = frittel::makeStore<std::optional<CounterVM>, CounterAction>(CounterVM{start}, reduceVM);
        return std::make_shared<Controller>(store);
    }
};

TEST_F(ChildScreens, EmbedTransitionAndRemove) {
    auto parent = std::make_shared<platform::ui::ViewController>();
    auto window = show(parent);
    auto container = std::make_shared<frittel::ContainerView>(Rect{0, 0, 100, 100});
    parent->view()->addSubview(container);

    auto first = child(1);
    std::vector<std::string> log;
    first->onViewDidDisappear = [&](Controller&) { log.push_back("first.didDisappear"); };
    frittel::embedChild(*parent, first, *container);
    EXPECT_EQ(first->parent(), parent.get());
    container->setFrame({0, 0, 320, 480});
    ui.settle();
    // The container sits at the origin, so its bounds equal the frame set above, and
    // layoutSubviews passes those bounds on to the child's view.
    EXPECT_EQ(first->view()->frame(), (Rect{0, 0, 320, 480}));
    EXPECT_EQ(ui.text(byId("count")), "1");

    auto second = child(2);
    bool completed = false;
    // A duration of 0.3 makes the transition animated. The parent links change in its completion
    // block, which has not run when the call returns, hence the settle before the checks.
    frittel::transitionToChild(*parent, second, *container, 0.3, 0, [&] { completed = true; });
    EXPECT_FALSE(completed);
    ui.settle();
    EXPECT_TRUE(completed);
    EXPECT_EQ(second->parent(), parent.get());
    EXPECT_EQ(first->parent(), nullptr);
    // The first child was on screen, so its callback comes from ending the appearance transition.
    // A second, direct call would add another entry.
    EXPECT_EQ(log, (std::vector<std::string>{"first.didDisappear"}));
    // Both children use the identifier "count", so the text 2 shows that the lookup finds the
    // second child's label.
    EXPECT_EQ(ui.text(byId("count")), "2");

    frittel::removeFromParentController(*second);
    EXPECT_EQ(second->parent(), nullptr);
    EXPECT_EQ(second->view()->superview(), nullptr);
    frittel::removeFromParentController(*second);  // no parent: nothing
}

/// A child that logs its disappearance callbacks with their animated flag.
class LoggingController : public Controller {
public:
    using Controller::Controller;
    void viewWillDisappear(bool animated) override {
        // The base handles the callback first, so an entry means that Controller's own handling
        // has already returned.
        Controller::viewWillDisappear(animated);
        log.push_back(animated ? "willDisappear animated" : "willDisappear");
    }
    void viewDidDisappear(bool animated) override {
        Controller::viewDidDisappear(animated);
        log.push_back(animated ? "didDisappear animated" : "didDisappear");
    }
    std::vector<std::string> log;
};

TEST_F(ChildScreens, AChildThatNeverAppearedStillGetsEachDisappearanceCallbackOnce) {
    // A parent that is not on screen: its children never appear.
    auto parent = std::make_shared<platform::ui::ViewController>();
    auto container = std::make_shared<frittel::ContainerView>(Rect{0, 0, 100, 100});
    parent->view()->addSubview(container);
    auto store = [](int start) {
        return frittel::makeStore<std::optional<CounterVM>, CounterAction>(CounterVM{start}, reduceVM);
    };

    auto removed = std::make_shared<LoggingController>(store(1));
    frittel::embedChild(*parent, removed, *container);
    frittel::removeFromParentController(*removed);
    // The child's state was still disappeared, so both callbacks were called directly. Removal
    // passes false for animated, which gives the entries without the suffix.
    EXPECT_EQ(removed->log, (std::vector<std::string>{"willDisappear", "didDisappear"}));

    auto old = std::make_shared<LoggingController>(store(2));
    frittel::embedChild(*parent, old, *container);
    // The container is empty again after the removal, so old's view is its last subview and old is
    // the controller replaced. The zero duration counts as not animated.
    frittel::transitionToChild(*parent, child(3), *container, 0, 0);
    ui.settle();
    EXPECT_EQ(old->log, (std::vector<std::string>{"willDisappear", "didDisappear"}));
    EXPECT_EQ(old->parent(), nullptr);

    // On screen, the callbacks still come once each.
    auto window = show(parent);
    auto shown = std::make_shared<LoggingController>(store(4));
    frittel::embedChild(*parent, shown, *container);
    // Lets the child finish appearing, so the removal below ends an appearance transition instead
    // of calling the callbacks directly.
    ui.settle();
    frittel::removeFromParentController(*shown);
    ui.settle();
    // The view leaves the window as part of the removal too; callbacks coming from both causes
    // would show up here as extra entries.
    EXPECT_EQ(shown->log, (std::vector<std::string>{"willDisappear", "didDisappear"}));
}

// Walks through the early returns of transitionToChild in turn: no subview, a last subview outside
// the contract, and a contract view without a controller. Only the last subview counts, so each
// case is added on top of the one before. A refused transition also never calls its completion.
TEST_F(ChildScreens, TransitionOnAnEmptyOrForeignContainerDoesNothing) {
    auto parent = std::make_shared<platform::ui::ViewController>();
    auto window = show(parent);
    auto container = std::make_shared<frittel::ContainerView>(Rect{0, 0, 100, 100});
    parent->view()->addSubview(container);
    bool completed = false;
    auto next = child(5);
    frittel::transitionToChild(*parent, next, *container, 0, 0, [&] { completed = true; });
    container->addSubview(std::make_shared<View>());
    frittel::transitionToChild(*parent, next, *container, 0, 0, [&] { completed = true; });
    // A contract view that no controller shows.
    container->addSubview(std::make_shared<CounterView>());
    frittel::transitionToChild(*parent, next, *container, 0, 0, [&] { completed = true; });
    ui.settle();
    EXPECT_FALSE(completed);
    EXPECT_EQ(next->parent(), nullptr);
    EXPECT_TRUE(parent->children().empty());
}

TEST_F(FrittelScreen, HostedViewFollowsItsViewStore) {
    auto store = frittel::makeStore<int, CounterAction>(4, reduceCount);
    auto bridge = frittel::FrittelViewRepresentable<CounterView>::withStateStore<int>(store);
    auto view = bridge.makeUIView();
    EXPECT_EQ(view->viewController(), nullptr);
    int updates = 0;
    // observe swallows the current state delivered at subscription, so updates stays 0 until the
    // first send. The increment then takes the state from 4 to 5 and runs the callback once,
    // before send returns.
    auto watch = bridge.observe([&] {
        ++updates;
        bridge.updateUIView(*view);
    });
    EXPECT_EQ(updates, 0);
    view->send()(CounterAction::increment);
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(view->model(), CounterVM{5});
    // Ends the callback while the locals it captures by reference are still alive.
    watch.dispose();

    // The host calls its factory on each request and keeps no controller, so a and b are different
    // objects over the same store.
    frittel::FrittelViewControllerRepresentable host(Controller::makeInstantiateVC<int>(store));
    auto a = host.makeUIViewController();
    auto b = host.makeUIViewController();
    EXPECT_NE(a, b);
    EXPECT_NE(std::dynamic_pointer_cast<Controller>(a), nullptr);
}

TEST_F(FrittelScreen, SendClosuresForwardThroughTheViewAndEndWithIt) {
    auto store = frittel::makeStore<int, CounterAction>(0, reduceCount);
    auto controller = Controller::withStateStore<int>(store);
    auto navigation = std::make_shared<platform::ui::NavigationController>(controller);
    auto window = show(navigation);
    auto& view = controller->rootView();
    EXPECT_EQ(view.navigationItem(), &controller->navigationItem());
    EXPECT_EQ(view.navigationBar(), &navigation->navigationBar());

    // Returning nullopt means that nothing is sent, so such a closure can filter its input.
    auto transform = view.sendClosure<int>([](const int& n) -> std::optional<CounterAction> {
        if (n > 0) return CounterAction::increment;
        return std::nullopt;
    });
    auto withView = view.sendClosureWithView<std::string, CounterView>(
        [](const std::string& text, CounterView& v) -> std::optional<CounterAction> {
            // Needs a model in the view; showing the controller has already delivered the one for
            // state 0.
            return v.model() && text == "again" ? std::optional(CounterAction::increment) : std::nullopt;
        });
    auto ignoring = view.sendClosureIgnoring<double>(CounterAction::increment);
    auto fixed = view.sendClosure(CounterAction::increment);
    transform(1);
    transform(0);  // no action
    withView("again");
    withView("other");
    ignoring(3.5);
    fixed();
    // Four of the six calls send an increment: transform(1), withView("again"), ignoring and
    // fixed. The other two return nullopt.
    EXPECT_EQ(store->state(), 4);
    EXPECT_EQ(ui.text(byId("count")), "4");

    // Once the view is gone the closures do nothing.
    window.reset();
    // Window, navigation controller and controller each help to keep the view alive, so all three
    // are released. From here on the reference view must not be used.
    navigation.reset();
    controller.reset();
    fixed();
    transform(1);
    // Closures that owned the view could keep it alive, and the two calls above might then have
    // raised the state to 6.
    EXPECT_EQ(store->state(), 4);
}

TEST_F(FrittelScreen, CreatingAControllerFromAnArchiveStops) {
    // The fatal stop surfaces as a FatalError exception here, so the test can catch it and go on.
    EXPECT_THROW(Controller::fromCoder(), platform::FatalError);
}

}  // namespace
