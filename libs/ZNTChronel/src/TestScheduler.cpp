/*
 * Keeps pending actions in one list and runs them as the virtual clock moves. Each scheduling call
 * adds an item with a sequence number and a due time. advanceTo() sorts the list, sets the clock
 * to the earliest due time and runs what is due there, repeating until nothing remains up to the
 * target. A repeating action has one pending item at a time, and its successors reuse its number,
 * by which cancelling finds them.
 */
#include "ZNTChronel/TestScheduler.hpp"

#include <algorithm>

#include "platform/core/Fatal.hpp"

namespace zntchronel {

std::shared_ptr<TestScheduler> TestScheduler::make() { return std::make_shared<TestScheduler>(Private{}); }

void TestScheduler::add(std::uint64_t sequence, platform::DispatchTime time, std::function<void()> action) {
    scheduled_.push_back(Item{sequence, time, std::move(action)});
}

void TestScheduler::schedule(Action action) { add(++lastSequence_, currentTime_, std::move(action)); }

void TestScheduler::schedule(platform::DispatchTimeInterval delay, Action action) {
    // With the clock at 5 ns, a delay of -3 ns would fall at 2 ns; the maximum makes it 5 ns.
    add(++lastSequence_, std::max(currentTime_ + delay, currentTime_), std::move(action));
}

Scheduler::Cancel TestScheduler::schedule(platform::DispatchTimeInterval delay,
                                          platform::DispatchTimeInterval interval, RepeatingAction action) {
    // With a zero interval each successor would be due at the same time again, and advanceTo()
    // would never get past it.
    if (!interval.isNever() && interval.duration().count() <= 0) {
        platform::fatalError("TestScheduler: a repeating action needs a positive interval");
    }
    const std::uint64_t sequence = ++lastSequence_;
    std::weak_ptr<TestScheduler> weak = weak_from_this();
    // Erases the pending item with this number. Once the repetition has ended or the scheduler is
    // gone there is nothing to erase, so further calls do nothing.
    Cancel cancel = [weak, sequence] {
        if (auto self = weak.lock()) {
            std::erase_if(self->scheduled_, [sequence](const Item& item) { return item.sequence == sequence; });
        }
    };
    addOccurrence(sequence, std::max(currentTime_ + delay, currentTime_), interval,
                  std::make_shared<const RepeatingAction>(std::move(action)), cancel);
    return cancel;
}

void TestScheduler::addOccurrence(std::uint64_t sequence, platform::DispatchTime time,
                                  platform::DispatchTimeInterval interval,
                                  std::shared_ptr<const RepeatingAction> action, Cancel cancel) {
    std::weak_ptr<TestScheduler> weak = weak_from_this();
    // The item is stored in the scheduler, so a strong pointer captured here would make the
    // scheduler keep itself alive.
    add(sequence, time, [weak, sequence, time, interval, action, cancel] {
        // The next occurrence is queued before the action runs, so an action
        // that cancels removes it again.
        if (auto self = weak.lock(); self && !interval.isNever()) {
            // Counts from the due time of this occurrence: scheduled at 1 ns with delay 2 and
            // interval 3, the action runs at 3, 6 and 9 ns.
            self->addOccurrence(sequence, time + interval, interval, action, cancel);
        }
        (*action)(cancel);
    });
}

void TestScheduler::advance(platform::DispatchTimeInterval interval) { advanceTo(currentTime_ + interval); }

// For example, with the clock at 1 ns, items due at 3 and 6 and a target of 5, the first runs
// while now() is 3, the second stays pending and the clock ends at 5.
void TestScheduler::advanceTo(platform::DispatchTime target) {
    if (target < currentTime_) return;
    const auto byTimeThenSequence = [](const Item& a, const Item& b) {
        return a.time != b.time ? a.time < b.time : a.sequence < b.sequence;
    };
    while (true) {
        std::stable_sort(scheduled_.begin(), scheduled_.end(), byTimeThenSequence);
        if (scheduled_.empty() || scheduled_.front().time > target) {
            currentTime_ = target;
            return;
        }
        const platform::DispatchTime next = scheduled_.front().time;
        currentTime_ = std::max(currentTime_, next);  // the clock never runs backwards
        // Items an action adds for this same time are appended at the end and
        // run in a later pass.
        while (!scheduled_.empty() && scheduled_.front().time == next) {
            // Moved out and erased before the call, because the action may itself add, cancel or
            // sort items in this list.
            auto action = std::move(scheduled_.front().action);
            scheduled_.erase(scheduled_.begin());
            action();
        }
        // An action may have advanced the scheduler itself past the target.
        if (target < currentTime_) return;
    }
}

bool TestScheduler::advanceToNext() {
    if (scheduled_.empty()) return false;
    // The list may be unsorted here: with items added for 9 ns and then 4 ns, the target is 9 and
    // both run, the one at 4 first.
    advanceTo(std::max(scheduled_.front().time, currentTime_));
    return true;
}

// Returns only if every repeating action gets cancelled or has an interval of never, since each
// occurrence otherwise queues another.
void TestScheduler::run() {
    while (!scheduled_.empty()) advanceTo(std::max(scheduled_.front().time, currentTime_));
}

}  // namespace zntchronel
