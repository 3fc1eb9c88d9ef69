/*
 * Checks the item model without a window: identity and titles of Item::Content, the ready-made
 * SecretMenu values, the refresh hook and the menu search. contentWith builds contents with chosen
 * ids so that results can be compared by id, and answer plays a callback that ends with an alert
 * or with none. A test World runs tasks to their end, so asynchronous providers can be checked
 * level by level.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "SecretMenu/SecretMenu.hpp"
#include "SecretMenu/Views.hpp"
#include "Tinglet/FailableOperations.hpp"
#include "platform/concurrency/Task.hpp"
#include "platform/testing/World.hpp"

namespace secretmenu {
namespace {

Item::Content contentWith(std::string id, std::string title, std::optional<std::string> emoji = std::nullopt,
                          std::optional<std::string> subtitle = std::nullopt) {
    return Item::Content{std::move(id), [title] { return title; }, [emoji] { return emoji; },
                         [subtitle] { return subtitle; }};
}

// a and b share an id but not a title and still compare equal, with equal hashes; c has a's title
// under another id and differs. Content::make gives a new id on each call, so two contents made
// from "x" are not equal.
TEST(ItemContent, EqualAndHashedByIdAlone) {
    auto a = contentWith("one", "First");
    auto b = contentWith("one", "Second");
    auto c = contentWith("two", "First");
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::hash<Item::Content>{}(a), std::hash<Item::Content>{}(b));
    EXPECT_NE(a, c);
    EXPECT_NE(Item::Content::make("x").id, Item::Content::make("x").id);
}

// An emoji that is present but empty still brings its separating space: "" + " " + "Title" is "
// Title". Only a missing emoji leaves the title bare.
TEST(ItemContent, DisplayTitleComposesEmojiAndTitle) {
    EXPECT_EQ(contentWith("1", "Title").displayTitle(), "Title");
    EXPECT_EQ(contentWith("1", "Title", "").displayTitle(), " Title");
    EXPECT_EQ(contentWith("1", "Title", "🔥").displayTitle(), "🔥 Title");
}

TEST(SecretMenuValues, FailingValueReportsEachOperationAndNoopDoesNothing) {
    std::vector<std::string> reports;
    // The reporter outlives this test unless it is replaced, and the lambda refers to the local
    // list, so the previous one goes back right after the last reporting call.
    auto previous = tinglet::setUnimplementedReporter([&](const std::string& m) { reports.push_back(m); });
    const SecretMenu& failing = SecretMenu::testValue();
    int calls = 0;
    failing.registerItems(AccessLevel::regular, [&] {
        ++calls;
        return Items{};
    });
    failing.registerStandardItems([&] {
        ++calls;
        return std::vector<StandardItem>{};
    });
    failing.present();
    EXPECT_TRUE(failing.swiftUIView().isEmpty());
    tinglet::setUnimplementedReporter(previous);
    EXPECT_EQ(reports, (std::vector<std::string>{"SecretMenu.registerItem", "SecretMenu.registerStandardItems",
                                                 "SecretMenu.present", "SecretMenu.swiftUIView"}));
    EXPECT_EQ(calls, 0);

    // Like the failing value, the no-op one runs no provider, so calls stays at 0; its view,
    // however, is not empty.
    const SecretMenu& noop = SecretMenu::previewValue();
    noop.registerItems(AccessLevel::wrenlet, [&] {
        ++calls;
        return Items{};
    });
    noop.present();
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(noop.swiftUIView().isEmpty());
}

TEST(SecretMenuValues, SharedAlertActionsAreCancelAndOk) {
    EXPECT_EQ(Alert::Action::cancel().title, "Cancel");
    EXPECT_EQ(Alert::Action::cancel().style, platform::ui::AlertActionStyle::cancel);
    EXPECT_EQ(Alert::Action::ok().title, "OK");
    EXPECT_EQ(Alert::Action::ok().style, platform::ui::AlertActionStyle::defaultStyle);
    // Equal addresses show that ok() returns a reference to one shared object and not a new action
    // per call.
    EXPECT_EQ(&Alert::Action::ok(), &Alert::Action::ok());
}

AlertResult answer(std::optional<Alert> alert) { co_return alert; }


TEST(RefreshHook, CompletedActionsSelectionsAndTogglesCallTheHookOnceAtAnyDepth) {
    platform::test::World world;
    auto runTask = [&world](auto task) { return world.run(std::move(task)); };
    int hooks = 0;
    auto hook = [&] { ++hooks; };
    auto inner = Item::action(Item::Content::make("Inner"), true, [] { return answer(Alert{"Done", {}, {}, {}}); });
    auto nested = Item::menu(Item::Content::make("Nested"), [inner]() -> platform::Task<Items> { co_return Items{inner}; });
    auto outer = Item::menu(Item::Content::make("Outer"), [nested]() -> platform::Task<Items> { co_return Items{nested}; });
    // The hook is put on the outermost menu, while the action sits two menus below, so it has to
    // travel through both providers as their items load. Wrapping and loading leave the count at
    // 0; the completed action raises it to 1, not once per level.
    Item wrapped = outer.addingRefreshHook(hook);
    EXPECT_EQ(hooks, 0);

    Items level1 = runTask(wrapped.as<Item::Menu>()->items());
    Items level2 = runTask(level1.at(0).as<Item::Menu>()->items());
    EXPECT_EQ(hooks, 0);
    auto alert = runTask(level2.at(0).as<Item::Action>()->action());
    ASSERT_TRUE(alert.has_value());
    EXPECT_EQ(alert->title, "Done");
    EXPECT_EQ(hooks, 1);

    std::vector<std::string> chosen;
    auto radio = Item::radioGroup(Item::Content::make("R"), {}, [] { return std::string(); },
                                  [&](std::string id) {
                                      chosen.push_back(id);
                                      return answer(std::nullopt);
                                  })
                     .addingRefreshHook(hook);
    (void)runTask(radio.as<Item::RadioGroup>()->onSelect("b"));
    auto toggle = Item::toggle(Item::Content::make("T"), true, [] { return false; },
                               [](bool) { return answer(std::nullopt); })
                      .addingRefreshHook(hook);
    (void)runTask(toggle.as<Item::Toggle>()->onSelect(true));
    EXPECT_EQ(chosen, std::vector<std::string>{"b"});
    // One call each from the action, the radio selection and the toggle: 1 + 1 + 1 = 3. An empty
    // answer counts as completed just like one with an alert.
    EXPECT_EQ(hooks, 3);

    // Text, value and declarative rows come back as they were.
    for (const Item& item : {Item::text(Item::Content::make("t")), Item::explored(Item::Content::make("e"), 5),
                             Item::swiftUI([] { return platform::swiftui::AnyView(); })}) {
        Item same = item.addingRefreshHook(hook);
        EXPECT_EQ(same.value().index(), item.value().index());
    }
    EXPECT_EQ(hooks, 3);
}

TEST(MenuSearch, CaseInsensitiveOnTheTitleOnlyAndHidesDeclarativeRows) {
    Items items{Item::text(contentWith("1", "Äpfel Stats", "🍎", "zebra")), Item::text(contentWith("2", "Network")),
                Item::swiftUI([] { return platform::swiftui::AnyView(); }),
                Item::section(contentWith("3", "Backend"), []() -> platform::Task<Items> { co_return Items{}; })};
    // A declarative row has no content and so no id; the fixed word in its place lets the
    // expectations show where it was kept.
    auto ids = [](const Items& kept) {
        std::vector<std::string> out;
        for (const auto& item : kept) out.push_back(item.content() ? item.content()->id : "swiftUI");
        return out;
    };
    EXPECT_EQ(ids(MenuView::filteredItems(items, "")), (std::vector<std::string>{"1", "2", "swiftUI", "3"}));
    EXPECT_EQ(ids(MenuView::filteredItems(items, "ÄPFEL")), std::vector<std::string>{"1"});
    // The letter occurs in the titles of the three rows with content, so only the declarative row
    // is missing.
    EXPECT_EQ(ids(MenuView::filteredItems(items, "e")), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_TRUE(MenuView::filteredItems(items, "zebra").empty());  // subtitle
    EXPECT_TRUE(MenuView::filteredItems(items, "🍎").empty());     // emoji
    EXPECT_EQ(ids(MenuView::filteredItems(items, "END")), std::vector<std::string>{"3"});
}

}  // namespace
}  // namespace secretmenu
