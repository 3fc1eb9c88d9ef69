/*
 * Posts notifications to closures and records which of them run, and in what order. An observer
 * may filter by name, by sender, by both or by neither, and it lasts until its token is removed,
 * its owner is removed or its owner dies. Delivery happens inside post(), so results can be
 * checked on the next line. Most tests use a center of their own; the last one uses the shared
 * default.
 */
#include <gtest/gtest.h>

#include "platform/core/ResetHooks.hpp"
#include "platform/foundation/NotificationCenter.hpp"

using platform::Notification;
using platform::NotificationCenter;

namespace {

TEST(NotificationCenter, DeliversInRegistrationOrderFilteredByNameAndObject) {
    NotificationCenter center;
    int sender = 0, other = 0;
    std::vector<std::string> seen;
    // A null object means any sender, and a nullopt name, as in the third observer, means any
    // notification.
    auto a = center.addObserver("Session.Changed", nullptr, [&](const Notification&) { seen.push_back("any"); });
    auto b = center.addObserver("Session.Changed", &sender, [&](const Notification& n) {
        seen.push_back("sender:" + *n.userInfoValue<std::string>("reason"));
    });
    auto c = center.addObserver(std::nullopt, nullptr, [&](const Notification& n) { seen.push_back("all:" + n.name); });

    // The first post reaches all three observers. The second has another sender and skips b; the
    // third has another name and reaches only c.
    center.post("Session.Changed", &sender, {{"reason", std::string("login")}});
    center.post("Session.Changed", &other);
    center.post("Other");
    EXPECT_EQ(seen, (std::vector<std::string>{"any", "sender:login", "all:Session.Changed", "any",
                                              "all:Session.Changed", "all:Other"}));
}

TEST(NotificationCenter, ObserversGoAwayWithTheirOwnerOrToken) {
    NotificationCenter center;
    int calls = 0;
    auto owner = std::make_shared<int>(1);
    // This registration is tied to the owner and its token is not kept. The center must not keep
    // the owner alive, or the reset below would not end delivery.
    center.addObserver(owner, "N", nullptr, [&](const Notification&) { ++calls; });
    auto token = center.addObserver("N", nullptr, [&](const Notification&) { ++calls; });
    center.post("N");
    EXPECT_EQ(calls, 2);

    owner.reset();
    center.post("N");
    // Only the token's observer ran this time, taking the count from 2 to 3.
    EXPECT_EQ(calls, 3);

    center.removeObserver(token);
    center.post("N");
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(center.observerCount(), 0u);
}

TEST(NotificationCenter, RemovalDuringDeliverySkipsTheRemovedObserver) {
    NotificationCenter center;
    std::vector<int> seen;
    // Declared ahead of the first closure, which captures it by reference; the token is filled in
    // before the post.
    NotificationCenter::ObserverToken second;
    auto first = center.addObserver("N", nullptr, [&](const Notification&) {
        seen.push_back(1);
        // The removed observer is next in line, so the center has to check for removal during the
        // delivery and cannot rely on a list made at the start.
        center.removeObserver(second);
        center.addObserver("N", nullptr, [&](const Notification&) { seen.push_back(3); });
    });
    second = center.addObserver("N", nullptr, [&](const Notification&) { seen.push_back(2); });
    center.post("N");
    // The observer added during the post is not part of it.
    EXPECT_EQ(seen, std::vector<int>{1});
}

TEST(NotificationCenter, RemovingAnOwnerForOneNameKeepsTheOthers) {
    NotificationCenter center;
    auto owner = std::make_shared<int>(0);
    int a = 0, b = 0;
    center.addObserver(owner, "A", nullptr, [&](const Notification&) { ++a; });
    center.addObserver(owner, "B", nullptr, [&](const Notification&) { ++b; });
    // The owner is identified by its address together with a name, so its registration for B
    // stays.
    center.removeObserver(owner.get(), std::string("A"));
    center.post("A");
    center.post("B");
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
}

TEST(NotificationCenter, TheDefaultCentreIsFreshAfterAReset) {
    auto before = NotificationCenter::defaultCenter();
    auto token = before->addObserver("N", nullptr, [](const Notification&) {});
    // The hooks replace the default center, and the observer registered on the old one does not
    // move to the new one.
    platform::runResetHooks();
    auto after = NotificationCenter::defaultCenter();
    EXPECT_NE(before, after);
    EXPECT_EQ(after->observerCount(), 0u);
}

}  // namespace
