// The hooks controls feed (events, properties) and binders to UI objects.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/concurrency/GlobalExecutor.hpp"
#include "platform/concurrency/MainExecutor.hpp"
#include "platform/rx/Binder.hpp"
#include "platform/rx/ControlEventSource.hpp"
#include "platform/rx/ControlProperty.hpp"
#include "platform/rx/DisposeBag.hpp"
#include "platform/rx/PublishSubject.hpp"
#include "platform/testing/World.hpp"
#include "RecordingObserver.hpp"

namespace platform::rx {
namespace {

using testing::Recorder;

// A stand-in control with one value and a change event, the way a
// segmented control offers its selected index.
struct FakeSegmentedControl {
    int selectedIndex = 0;
    ControlEventSource<Unit> valueChanged;
    ControlEventSource<Unit> touchUpInside;

    void select(int index) {
        // The index is stored before the event goes out, so a subscriber that reads the property
        // on the event sees the new value.
        selectedIndex = index;
        valueChanged.send();
    }
};

ControlProperty<int> selectedIndex(const std::shared_ptr<FakeSegmentedControl>& control) {
    // The property holds the control weakly: once it is gone the getter gives nullopt and the
    // setter does nothing.
    std::weak_ptr<FakeSegmentedControl> weak = control;
    return ControlProperty<int>(
        control->valueChanged.event(),
        [weak]() -> std::optional<int> {
            auto c = weak.lock();
            return c ? std::optional(c->selectedIndex) : std::nullopt;
        },
        [weak](const int& index) {
            if (auto c = weak.lock()) c->selectedIndex = index;
        });
}

struct FakeLabel {
    std::optional<std::string> text;
};

TEST(ControlEventTest, TapsReachSubscribersAndTheEventCompletesWithItsControl) {
    auto control = std::make_shared<FakeSegmentedControl>();
    PublishSubject<Unit> onContinue;
    int continued = 0;
    onContinue.subscribe([&] { ++continued; });
    Recorder<Unit> taps;
    control->touchUpInside.event().subscribe(taps.observer());
    control->touchUpInside.event().bind(onContinue);
    control->touchUpInside.send();
    control->touchUpInside.send();
    EXPECT_EQ(taps.values.size(), 2U);
    EXPECT_EQ(continued, 2);
    // The last strong reference goes here, taking the event sources with it, which is what
    // completes the tap stream.
    control.reset();
    EXPECT_EQ(taps.completions, 1);
}

// A control with a target-action list, the way the UI layer's controls
// register handlers.
struct FakeTargetControl {
    std::map<std::size_t, std::function<void()>> targets;
    std::size_t nextToken = 0;

    void tap() {
        // Iterating over a copy lets an action add or remove targets without invalidating the
        // loop.
        auto copy = targets;
        for (auto& [token, action] : copy) action();
    }
};

ControlEvent<Unit> tapEvent(const std::shared_ptr<FakeTargetControl>& control) {
    std::weak_ptr<FakeTargetControl> weak = control;
    return ControlEvent<Unit>::fromTargetAction(
        [weak](ControlEvent<Unit>::Handler handler) -> std::optional<std::size_t> {
            auto c = weak.lock();
            if (!c) return std::nullopt;
            c->targets[c->nextToken] = [handler] { handler(Unit{}); };
            // Returns the token the handler was just stored under and then advances, so the first
            // registration gets 0 and the next gets 1; the removal closure erases by that same
            // token.
            return c->nextToken++;
        },
        [weak](std::size_t token) {
            if (auto c = weak.lock()) c->targets.erase(token);
        });
}

// Subscribing adds one target and disposal erases it, so the second tap finds an empty list and
// the count stays at 1.
TEST(ControlEventTest, TargetActionEventsRegisterPerSubscriptionAndUnregisterOnDisposal) {
    auto control = std::make_shared<FakeTargetControl>();
    int taps = 0;
    Disposable subscription = tapEvent(control).subscribe([&] { ++taps; });
    EXPECT_EQ(control->targets.size(), 1U);
    control->tap();
    subscription.dispose();
    control->tap();
    EXPECT_EQ(taps, 1);
    EXPECT_TRUE(control->targets.empty());

    auto event = tapEvent(control);
    // The event outlives its control here: registration returns nullopt, and the subscriber gets a
    // completion at once instead of waiting for taps that cannot come.
    control.reset();
    Recorder<Unit> late;
    event.subscribe(late.observer());
    EXPECT_EQ(late.completions, 1);
}

TEST(ControlPropertyTest, GivesTheCurrentValueAtOnceThenEveryChange) {
    platform::test::World world;
    auto control = std::make_shared<FakeSegmentedControl>();
    Recorder<int> values;
    selectedIndex(control).subscribe(values.observer());
    control->select(2);
    control->select(1);
    // The leading 0 comes from the getter at subscription; 2 and 1 are read back when valueChanged
    // fires, since the event itself carries only a Unit.
    EXPECT_EQ(values.values, (std::vector<int>{0, 2, 1}));
    control.reset();
    EXPECT_EQ(values.completions, 1);
}

TEST(ControlPropertyTest, ValuesBoundToItAreSetOnTheControlOnMain) {
    platform::test::World world;
    auto control = std::make_shared<FakeSegmentedControl>();
    PublishSubject<int> chosen;
    DisposeBag bag;
    chosen.bind(selectedIndex(control)).disposed(bag);
    chosen.onNext(3);
    // Sent from the test's own thread, the value must be set by the time onNext() returns; the one
    // sent from the global executor below is checked only after the world has run.
    EXPECT_EQ(control->selectedIndex, 3);
    globalExecutor().enqueue([chosen] { chosen.onNext(1); });
    world.runUntilIdle();
    EXPECT_EQ(control->selectedIndex, 1);
}

TEST(BinderTest, AppliesValuesOnMainAndNothingOnceTheTargetIsGone) {
    platform::test::World world;
    auto label = std::make_shared<FakeLabel>();
    PublishSubject<std::optional<std::string>> description;
    std::vector<bool> appliedOnMain;
    // The binder gets a weak pointer, so binding does not keep the label alive and label.reset()
    // below really destroys it.
    Binder<std::optional<std::string>> text(std::weak_ptr<FakeLabel>(label),
                                            [&](FakeLabel& l, const std::optional<std::string>& value) {
                                                appliedOnMain.push_back(MainExecutor::isMainThread());
                                                l.text = value;
                                            });
    description.bind(text);
    globalExecutor().enqueue([description] { description.onNext("Last 7 days"); });
    world.runUntilIdle();
    EXPECT_EQ(label->text, "Last 7 days");
    // One entry, and it is true: the closure ran a single time, on main, although the value was
    // sent from the global executor.
    EXPECT_EQ(appliedOnMain, std::vector<bool>{true});
    label.reset();
    description.onNext("ignored");
    world.runUntilIdle();
    EXPECT_EQ(appliedOnMain.size(), 1U);
}

}  // namespace
}  // namespace platform::rx
