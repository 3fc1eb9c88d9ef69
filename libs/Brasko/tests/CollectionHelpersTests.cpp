/*
 * Checks the small helpers for arrays, sequences, clamping, numbers and Buildable, mostly as input
 * and expected output. Ordinary misses, such as an index out of range or the head of an empty
 * array, give an empty optional. Broken preconditions stop the program instead, and stopMessage
 * runs such a call and returns the text of the stop for comparison. Several cases fix details a
 * caller may depend on: the argument order of predicates, which of several equal elements is kept,
 * and when matches are decided.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Brasko/Buildable.hpp"
#include "Brasko/ClampingInterval.hpp"
#include "Brasko/CollectionHelpers.hpp"
#include "Brasko/NumberHelpers.hpp"
#include "Brasko/RoundingHelpers.hpp"
#include "platform/testing/FatalStop.hpp"

namespace brasko {
namespace {

using Ints = std::vector<int>;

TEST(ArrayHelpers, SafeIndexing) {
    const Ints values{10, 20, 30};
    EXPECT_EQ(safeAt(values, 0), 10);
    EXPECT_EQ(safeAt(values, 2), 30);
    // A negative index is a miss like one past the end; it does not count from the back.
    EXPECT_EQ(safeAt(values, -1), std::nullopt);
    EXPECT_EQ(safeAt(values, 3), std::nullopt);
    EXPECT_TRUE(containsIndex(values, 2));
    EXPECT_FALSE(containsIndex(values, 3));
    EXPECT_FALSE(containsIndex(values, -1));
    EXPECT_FALSE(containsIndex(Ints{}, 0));
}

TEST(ArrayHelpers, AppendingUnique) {
    const auto equal = [](int a, int b) { return a == b; };
    // Candidates are also checked against those just appended: 2 is already there, the first 3
    // goes in, and the second 3 matches it.
    EXPECT_EQ(appendingUnique(Ints{1, 2}, Ints{2, 3, 3}, equal), (Ints{1, 2, 3}));
    EXPECT_EQ(appendingUnique(Ints{1, 2}, Ints{2, 3, 3}), (Ints{1, 2, 2, 3, 3}));
    // Duplicates already in the first array are left alone; only the incoming elements are
    // filtered.
    EXPECT_EQ(appendingUnique(Ints{1, 1}, Ints{1}, equal), (Ints{1, 1}));
    // An absent optional predicate appends everything.
    EXPECT_EQ(appendingUnique(Ints{1}, Ints{1}, std::function<bool(const int&, const int&)>{}),
              (Ints{1, 1}));
}

TEST(ArrayHelpers, PredicateArgumentOrderDiffersBetweenAppendingAndRemoving) {
    // "existing divides candidate" is not symmetric.
    const auto firstDividesSecond = [](int a, int b) { return b % a == 0; };
    // appendingUnique calls (existing, candidate): 4 is dropped because 2 divides it.
    EXPECT_EQ(appendingUnique(Ints{2}, Ints{4, 3}, firstDividesSecond), (Ints{2, 3}));
    // removingDuplicates calls (candidate, kept): 4 is kept since 4 does not divide 2.
    EXPECT_EQ(removingDuplicates(Ints{2, 4}, firstDividesSecond), (Ints{2, 4}));
    // With 4 kept first, the candidate 2 divides it and is dropped, so the result depends on the
    // order of the input.
    EXPECT_EQ(removingDuplicates(Ints{4, 2}, firstDividesSecond), (Ints{4}));
}

TEST(ArrayHelpers, DuplicatesKeepFirstOccurrenceInOrder) {
    EXPECT_EQ(removingDuplicates(Ints{3, 1, 3, 2, 1}), (Ints{3, 1, 2}));
    EXPECT_EQ(uniqued(Ints{3, 1, 3, 2, 1}), (Ints{3, 1, 2}));
    EXPECT_EQ(uniqued(std::vector<std::string>{"b", "a", "b"}), (std::vector<std::string>{"b", "a"}));
}

TEST(ArrayHelpers, HeadAndTailAndCompacted) {
    EXPECT_EQ(headAndTail(Ints{}), std::nullopt);
    const auto single = headAndTail(Ints{7});
    ASSERT_TRUE(single);
    EXPECT_EQ(single->head, 7);
    EXPECT_TRUE(single->tail.empty());
    // The tail is the rest in order; for a single element it is empty, not absent.
    EXPECT_EQ(headAndTail(Ints{1, 2, 3})->tail, (Ints{2, 3}));
    EXPECT_EQ(compacted(std::vector<std::optional<int>>{1, std::nullopt, 3}), (Ints{1, 3}));
}

TEST(ArrayHelpers, UpdateWhereUsesTheIndicesFoundBeforeAnyChange) {
    // The closure also rewrites later elements of the array: index 1 stops
    // matching and index 2 starts matching. The matched set and the copies
    // changed are the ones taken when every element was tested.
    Ints values{1, 2, 3};
    // Indices 0 and 1 match, with copies 1 and 2. The first call makes 11 and sets the others to
    // 50 and 0; the second turns its copy 2 into 12 and overwrites the 50. Index 2 stays 0,
    // although 0 would now match.
    update(values, [](int v) { return v < 3; },
           [&values](int& v) {
               v += 10;
               values[1] = 50;
               values[2] = 0;
           });
    EXPECT_EQ(values, (Ints{11, 12, 0}));

    Ints firstOnly{5, 1, 5};
    updateFirst(firstOnly, [](int v) { return v == 5; }, [](int& v) { v = 0; });
    EXPECT_EQ(firstOnly, (Ints{0, 1, 5}));
    // Without a match the array is left unchanged and nothing stops.
    updateFirst(firstOnly, [](int v) { return v == 9; }, [](int& v) { v = 0; });
    EXPECT_EQ(firstOnly, (Ints{0, 1, 5}));

    Ints each{1, 2};
    updateEach(each, [](int& v) { v *= 10; });
    EXPECT_EQ(each, (Ints{10, 20}));
}

TEST(ArrayHelpers, UpdatingFormsLeaveTheOriginal) {
    const Ints original{1, 2, 3};
    EXPECT_EQ(updatingEach(original, [](int& v) { v = -v; }), (Ints{-1, -2, -3}));
    EXPECT_EQ(updating(original, [](int v) { return v > 1; }, [](int& v) { v = 0; }), (Ints{1, 0, 0}));
    // Both 2 and 3 match, but just the first match changes; updating above changes both.
    EXPECT_EQ(updatingFirst(original, [](int v) { return v > 1; }, [](int& v) { v = 0; }), (Ints{1, 0, 3}));
    EXPECT_EQ(original, (Ints{1, 2, 3}));
}

TEST(ArrayHelpers, MakeArrayCallsTheFactoryPerElement) {
    int calls = 0;
    // The counter goes into each object, so the third holding 2 shows one factory call per
    // element, in index order. Sharing one pointer would also fail the check that objects differ.
    const auto objects = makeArray(3, [&] { return std::make_shared<int>(calls++); });
    ASSERT_EQ(objects.size(), 3U);
    EXPECT_NE(objects[0], objects[1]);
    EXPECT_EQ(*objects[2], 2);
    EXPECT_TRUE(makeArray(0, [] { return std::make_shared<int>(0); }).empty());
    // A count of zero is an empty array, but a negative one cannot form the range from 0 and
    // stops.
    EXPECT_EQ(platform::test::stopMessage([] { makeArray(-1, [] { return std::make_shared<int>(0); }); }),
              "Range requires lowerBound <= upperBound");
}

TEST(SequenceHelpers, KeyedSortMinAndMax) {
    const std::vector<std::string> words{"ab", "c", "d"};
    const auto length = [](const std::string& s) { return s.size(); };
    // c and d tie on length, and the earlier one is returned. The brasko prefix keeps the std
    // functions of the same name out of the overload choice.
    EXPECT_EQ(brasko::min(words, length), "c");
    EXPECT_EQ(brasko::max(words, length), "ab");
    EXPECT_EQ(brasko::min(std::vector<std::string>{}, length), std::nullopt);
    EXPECT_EQ(brasko::sorted(std::vector<std::string>{"ccc", "a", "bb"}, length),
              (std::vector<std::string>{"a", "bb", "ccc"}));
    EXPECT_EQ(brasko::max(Ints{1, 5, 5}, [](int v) { return v; }), 5);
}

TEST(SequenceHelpers, ConversionsAndEmptiness) {
    const std::list<int> list{1, 2, 2};
    EXPECT_EQ(array(list), (Ints{1, 2, 2}));
    // The repeated 2 collapses in the set, while array above keeps it.
    EXPECT_EQ(set(list).size(), 2U);
    EXPECT_TRUE(isNotEmpty(list));
    EXPECT_FALSE(isNotEmpty(std::string()));
}

TEST(SequenceHelpers, SumAndAverage) {
    // An empty sum is 0, whereas an empty average has no meaningful value and stops below.
    EXPECT_EQ(sum(Ints{}), 0);
    EXPECT_EQ(sum(std::vector<std::int64_t>{1, 2, 3}), 6);
    EXPECT_DOUBLE_EQ(sum(std::vector<double>{0.5, 0.25}), 0.75);
    // Integers are averaged as a floating-point number: 3 / 2 gives 1.5, not 1.
    EXPECT_DOUBLE_EQ(average(std::vector<std::int64_t>{1, 2}), 1.5);
    EXPECT_FLOAT_EQ(average(std::vector<float>{1.0F, 2.0F}), 1.5F);

    EXPECT_EQ(platform::test::stopMessage([] { average(std::vector<double>{}); }),
              "Cannot average an empty collection");
    EXPECT_EQ(platform::test::stopMessage([] { average(std::vector<std::int64_t>{}); }),
              "Cannot average an empty collection");
    // The largest int64 plus 1 does not fit. average stops the same way because it needs the sum
    // first, even though the mean itself would fit.
    const std::vector<std::int64_t> overflowing{std::numeric_limits<std::int64_t>::max(), 1};
    EXPECT_EQ(platform::test::stopMessage([&] { sum(overflowing); }), "Arithmetic overflow");
    EXPECT_EQ(platform::test::stopMessage([&] { average(overflowing); }), "Arithmetic overflow");
}

TEST(Clamping, TableOfCases) {
    EXPECT_EQ(clamped(5, 0, 3), 3);
    EXPECT_EQ(clamped(-1, 0, 3), 0);
    EXPECT_EQ(clamped(2, 0, 3), 2);
    // Equal bounds are a valid range with one value, so any input becomes 4.
    EXPECT_EQ(clamped(9, 4, 4), 4);
    EXPECT_EQ(clampedMin(-5, 0), 0);
    EXPECT_EQ(clampedMin(5, 0), 5);
    EXPECT_EQ(clampedMax(5, 3), 3);
    EXPECT_EQ(clampedMax(-5, 3), -5);
    EXPECT_EQ(clamp(7.5, 0.0, 1.0), 1.0);

    // Each step starts from the last result: 10 is cut to 3, raised to the minimum 5, then cut to
    // 4.
    int value = 10;
    clampInPlace(value, 0, 3);
    EXPECT_EQ(value, 3);
    clampMinInPlace(value, 5);
    EXPECT_EQ(value, 5);
    clampMaxInPlace(value, 4);
    EXPECT_EQ(value, 4);
}

TEST(Clamping, BrokenBoundsStop) {
    const double nan = std::nan("");
    EXPECT_EQ(platform::test::stopMessage([] { clamped(1, 3, 0); }), "Range requires lowerBound <= upperBound");
    // A comparison with NaN is false, so the check lowerBound <= upperBound fails just as it does
    // for the reversed bounds 3 and 0.
    EXPECT_EQ(platform::test::stopMessage([&] { clamped(1.0, nan, 2.0); }),
              "Range requires lowerBound <= upperBound");
    // With one bound there is nothing to compare it with, so NaN is rejected by its own message
    // for each side.
    EXPECT_EQ(platform::test::stopMessage([&] { clampedMin(1.0, nan); }),
              "Range cannot have an unordered lower bound.");
    EXPECT_EQ(platform::test::stopMessage([&] { clampedMax(1.0, nan); }),
              "Range cannot have an unordered upper bound.");
}

TEST(NumberHelpers, BooleansAndRoundingToInt) {
    EXPECT_FALSE(negated(true));
    EXPECT_EQ(doubleValue(true), 1.0);
    EXPECT_EQ(doubleValue(false), 0.0);
    // Rounds to a multiple of the step: 7.3 / 0.5 is 14.6, which goes to 15, and 15 * 0.5 is 7.5.
    EXPECT_DOUBLE_EQ(rounded(7.3, 0.5, RoundingRule::toNearestOrAwayFromZero), 7.5);
    // 2.5 lies halfway, so the rule decides: to even gives 2, while away from zero takes -2.5 to
    // -3.
    EXPECT_EQ(roundedInt(2.5, RoundingRule::toNearestOrEven), 2);
    EXPECT_EQ(roundedInt(-2.5f, RoundingRule::toNearestOrAwayFromZero), -3);
    // 1e19 is above the largest 64-bit signed integer, about 9.2e18, so the conversion stops
    // instead of wrapping.
    EXPECT_EQ(platform::test::stopMessage([] { roundedInt(1e19f, RoundingRule::down); }),
              "Float value cannot be converted to Int because it is outside the representable range");
}

// Passing its own type to the base lets build create and return a RetrySettings. The member
// defaults are what a build closure starts from.
struct RetrySettings : Buildable<RetrySettings> {
    int retries = 1;
    std::string name = "default";
};

TEST(Buildable, BuildConfiguresADefaultValue) {
    // The closure edits a default-made value in place before it becomes const here, so name, which
    // it does not touch, keeps its default.
    const RetrySettings settings = RetrySettings::build([](RetrySettings& s) { s.retries = 3; });
    EXPECT_EQ(settings.retries, 3);
    EXPECT_EQ(settings.name, "default");
}

}  // namespace
}  // namespace brasko
