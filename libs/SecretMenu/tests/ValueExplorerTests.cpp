/*
 * Checks how a value wrapped in ExploredValue turns into a developer-menu row and how that row
 * unfolds. secretMenuItem(name) may yield a row: plain text for leaves and empty wrappers, or one
 * that opens. openPage follows a collection's row to its children, which carry their own
 * ExploredValue for the next level, while mirror() and debugDescription() are checked directly on
 * records, objects, enums and pairs. The tests share no state, and those that open pages make
 * their own world.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "SecretMenu/SecretMenu.hpp"
#include "platform/testing/World.hpp"

namespace secretmenu {
namespace {

enum class Header { accept, host };

}  // namespace
}  // namespace secretmenu

// An explicit specialisation has to be declared in a namespace enclosing the primary template, so
// secretmenu is closed before this point and reopened after it. The raw strings matter to the map
// test, where a Header key supplies the row's title.
template <>
struct platform::RawRepresentable<secretmenu::Header> {
    static constexpr std::array<std::pair<secretmenu::Header, std::string_view>, 2> cases{
        {{secretmenu::Header::accept, "Accept"}, {secretmenu::Header::host, "Host"}}};
};

namespace secretmenu {
namespace {

struct Point2 {
    int x = 0;
    bool visible = false;
    template <class Fields>
    void exploreFields(Fields& fields) const {
        // The call on fields returns something callable again, so the chain's order becomes the
        // order of the mirror's children. Labels are written by hand and the reflection tests
        // compare them literally.
        fields("x", x)("visible", visible);
    }
};

// Held through shared_ptr so that it reflects as an object rather than a structure, and so that
// next can point back to its own node.
struct Node {
    std::string name;
    std::shared_ptr<Node> next;
    template <class Fields>
    void exploreFields(Fields& fields) const {
        fields("name", name)("next", next);
    }
};

// An empty result means either no content or an empty title, so comparing with "" cannot tell the
// two apart.
std::string titleOf(const Item& item) { return item.content() ? item.content()->title() : ""; }
std::optional<std::string> subtitleOf(const Item& item) {
    return item.content() ? item.content()->subtitle() : std::nullopt;
}

// Throws when the row is not a page, which gtest reports as a failure of the calling test instead
// of a null dereference.
Items openPage(platform::test::World& world, const Item& item) {
    const auto* menu = item.as<Item::Menu>();
    if (!menu) throw std::runtime_error("not a page: " + titleOf(item));
    return world.run(menu->items());
}

TEST(ValueExplorer, LeafValuesAreTextRowsWithTheirSubtitles) {
    const platform::Date date = platform::Date::withTimeIntervalSince1970(1714555800);  // 2024-05-01T09:30:00Z
    struct Case {
        ExploredValue value;
        std::string title, subtitle;
    };
    // Empty collections, an empty optional and an unset LateInit belong here with the strings and
    // dates: having nothing to open, they show a placeholder as the subtitle.
    const std::vector<Case> cases{
        {std::string("abc"), "name", "abc"},
        {platform::URL::make("https://example.com/a?b=1").value(), "url", "https://example.com/a?b=1"},
        {date, "when", "2024-05-01T09:30:00Z"},
        {std::vector<int>{}, "calls", "[]"},
        {std::set<int>{}, "tags", "Set([])"},
        {std::map<std::string, int>{}, "headers", "[:]"},
        {std::optional<int>{}, "user?", "nil"},
        {brasko::LateInit<int>{}, "@LateInit account", "NOT_SET"},
    };
    for (const auto& c : cases) {
        // Works back from the expected title to the name passed in: "user?" comes from "user", and
        // "@LateInit account" from "_account", whose underscore is dropped. Other names pass
        // unchanged.
        std::string given = c.title == "user?" ? "user" : (c.title.starts_with("@") ? "_account" : c.title);
        auto item = c.value.secretMenuItem(given);
        ASSERT_TRUE(item) << c.title;
        EXPECT_NE(item->as<Item::Text>(), nullptr) << c.title;
        EXPECT_EQ(titleOf(*item), c.title);
        EXPECT_EQ(subtitleOf(*item), c.subtitle) << c.title;
        EXPECT_EQ(item->content()->emojiProvider(), std::nullopt);
    }
    // With an empty name there is no leading underscore to drop, and the prefix keeps its trailing
    // space.
    EXPECT_EQ(titleOf(*ExploredValue(brasko::LateInit<int>{}).secretMenuItem("")), "@LateInit ");
    EXPECT_FALSE(ExploredValue(42).secretMenuItem("n")) << "numbers are reflected, not explorable";
}

TEST(ValueExplorer, CollectionsOpenOneLevelOfChildRows) {
    platform::test::World world;
    auto array = *ExploredValue(std::vector<std::string>{"a", "b", "c"}).secretMenuItem("calls");
    EXPECT_EQ(titleOf(array), "calls");
    EXPECT_EQ(subtitleOf(array), std::nullopt);
    auto rows = openPage(world, array);
    ASSERT_EQ(rows.size(), 3u);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(titleOf(rows[i]), "calls[" + std::to_string(i) + "]");
        ASSERT_NE(rows[i].as<Item::Explored>(), nullptr);
    }
    EXPECT_EQ(*rows[1].as<Item::Explored>()->value.as<std::string>(), "b");

    // Set elements have no index, so both rows carry the same title and cannot be told apart by
    // it.
    auto set = openPage(world, *ExploredValue(std::set<int>{1, 2}).secretMenuItem("tags"));
    ASSERT_EQ(set.size(), 2u);
    EXPECT_EQ(titleOf(set[0]), "tags[]");
    EXPECT_EQ(titleOf(set[1]), "tags[]");

    // The key's type decides the title. A string key is quoted in brackets before the name, an
    // integer key is bracketed without quotes, and a Header key replaces the whole title with its
    // raw string, dropping "headers".
    auto text = openPage(world, *ExploredValue(std::map<std::string, int>{{"Accept", 1}}).secretMenuItem("headers"));
    ASSERT_EQ(text.size(), 1u);
    EXPECT_EQ(titleOf(text[0]), "[\"Accept\"] headers");
    auto numbered = openPage(world, *ExploredValue(std::map<int, int>{{7, 1}}).secretMenuItem("ports"));
    EXPECT_EQ(titleOf(numbered[0]), "[7] ports");
    auto raw = openPage(world, *ExploredValue(std::map<Header, int>{{Header::host, 1}}).secretMenuItem("headers"));
    EXPECT_EQ(titleOf(raw[0]), "Host");

    // Each opening builds fresh rows; a nested collection stays one row.
    auto nested = *ExploredValue(std::vector<std::vector<int>>{{1, 2}}).secretMenuItem("m");
    auto first = openPage(world, nested), second = openPage(world, nested);
    EXPECT_NE(first[0].content()->id, second[0].content()->id);
    EXPECT_EQ(first[0].as<Item::Explored>()->value.as<std::vector<int>>()->size(), 2u);
}

TEST(ValueExplorer, ACollectionKeepsTheShapeOfItsCopy) {
    platform::test::World world;
    std::vector<int> numbers{1};
    ExploredValue held(numbers);
    // Clearing happens before the row is built. If held referred to the original vector, the row
    // would be an empty-collection text row and openPage would throw.
    numbers.clear();
    auto rows = openPage(world, *held.secretMenuItem("n"));
    EXPECT_EQ(rows.size(), 1u);
    auto a = ExploredValue(std::string("x")).secretMenuItem("t"), b = ExploredValue(std::string("x")).secretMenuItem("t");
    // Equal names and equal values still give different ids, so an id identifies one built row,
    // not its content.
    EXPECT_NE(a->content()->id, b->content()->id);
}

TEST(ValueExplorer, OptionalsAndLateInitOpenTheirWrappedValue) {
    auto some = *ExploredValue(std::optional<int>(5)).secretMenuItem("user");
    ASSERT_NE(some.as<Item::Explored>(), nullptr);
    EXPECT_EQ(titleOf(some), "user?");
    // The row holds the unwrapped int, not the optional, although the title keeps its question
    // mark.
    EXPECT_EQ(*some.as<Item::Explored>()->value.as<int>(), 5);

    auto set = *ExploredValue(brasko::LateInit<std::string>("hi")).secretMenuItem("_account");
    ASSERT_NE(set.as<Item::Explored>(), nullptr);
    EXPECT_EQ(titleOf(set), "@LateInit account");
    EXPECT_EQ(*set.as<Item::Explored>()->value.as<std::string>(), "hi");
}

TEST(ValueExplorer, RecordsReflectTheirFieldsInOrderAndObjectsLazily) {
    auto mirror = ExploredValue(Point2{42, true}).mirror();
    EXPECT_EQ(mirror.displayStyle, DisplayStyle::structure);
    ASSERT_EQ(mirror.children.size(), 2u);
    EXPECT_EQ(mirror.children[0].label, "x");
    EXPECT_EQ(mirror.children[0].value.debugDescription(), "42");
    EXPECT_EQ(mirror.children[1].label, "visible");
    EXPECT_EQ(mirror.children[1].value.debugDescription(), "true");
    EXPECT_EQ(ExploredValue(Point2{1, false}).debugDescription(), "Point2(x: 1, visible: false)");

    // A cycle of objects: each level is reflected only when asked.
    auto node = std::make_shared<Node>();
    node->name = "loop";
    // The node now owns itself, so its count cannot reach zero until next is reset at the end of
    // the check.
    node->next = node;
    auto objectMirror = ExploredValue(node).mirror();
    EXPECT_EQ(objectMirror.displayStyle, DisplayStyle::classObject);
    ASSERT_EQ(objectMirror.children.size(), 2u);
    EXPECT_EQ(objectMirror.children[0].value.debugDescription(), "\"loop\"");
    // A nested object is described by its qualified type name alone, without fields. Printing it
    // therefore does not follow next, which would go round the loop for ever.
    EXPECT_EQ(objectMirror.children[1].value.debugDescription(), "secretmenu::(anonymous namespace)::Node");
    EXPECT_EQ(*objectMirror.children[1].value.as<std::shared_ptr<Node>>(), node);
    node->next.reset();  // break the cycle

    EXPECT_EQ(ExploredValue(Header::accept).mirror().displayStyle, DisplayStyle::enumeration);
    // The double 2 prints as 2.0, so a whole floating-point number stays distinct from an integer,
    // and the pair's elements have no labels.
    EXPECT_EQ(ExploredValue(std::pair<int, double>{1, 2}).debugDescription(), "(1, 2.0)");
    EXPECT_EQ(ExploredValue().debugDescription(), "nil");
}

}  // namespace
}  // namespace secretmenu
